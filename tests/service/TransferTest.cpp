#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "DevServiceProcess.h"

namespace quarnel {
namespace {

using testing::DevServiceProcess;
using testing::TemporaryFolder;

constexpr int kNoNamespace = 200;

extern "C" char** environ;

// libcurl's code for fetching `address` through the program's transfer restrictions, trusting
// the CA in `caFile`.
int Probe(const std::string& address, const std::string& caFile) {
    const std::string command = QUARNEL_TRUST_PROBE " " + address + " " + caFile;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Accepts(int port) {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected =
        connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(sock);
    return connected;
}

// openssl's test server on a loopback port with the development server certificate; it prefers
// HTTP/2 when a client offers it by ALPN, and answers every request with an HTTP/1.0 page.
class Http2PreferringServer {
  public:
    Http2PreferringServer() : port_(testing::UnusedPort()) {
        const std::string certificates = QUARNEL_DEV_CERTIFICATE_DIR;
        std::vector<std::string> arguments = {QUARNEL_OPENSSL_EXECUTABLE,
                                              "s_server",
                                              "-quiet",
                                              "-www",
                                              "-accept",
                                              std::to_string(port_),
                                              "-cert",
                                              certificates + "/server.pem",
                                              "-key",
                                              certificates + "/server.key",
                                              "-alpn",
                                              "h2,http/1.1"};
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        for (int tries = 0; pid_ > 0 && tries < 100 && !Accepts(port_); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~Http2PreferringServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string Address() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }
    bool IsRunning() const { return pid_ > 0 && Accepts(port_); }

  private:
    int port_;
    pid_t pid_ = -1;
};

// Runs the trust probe against `address` in a private mount namespace whose system certificate
// folder holds only the CAs in `store`; `caFile` empty means the probe uses the system's store.
// Returns libcurl's code, or kNoNamespace when the namespace could not be made.
int ProbeWithSystemStore(const std::filesystem::path& store, const std::string& address,
                         const std::string& caFile) {
    const std::string command = "unshare -m sh -c 'mount --bind \"$0\" /etc/ssl/certs || exit " +
                                std::to_string(kNoNamespace) + "; exec \"$@\"' " + store.string() +
                                " " QUARNEL_TRUST_PROBE " " + address + " " + caFile;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The review's case: a server whose certificate comes from a CA that only the system's store
// holds must be refused once the build names its own CA, and accepted when it uses the system's.
TEST(TransferTest, ConfiguredCaIsTheOnlyTrustStore) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to replace /etc/ssl/certs in a private mount namespace "
                        "(unshare -m); run the service tests as root to check the trust store";
    }
    const std::filesystem::path certificates = QUARNEL_DEV_CERTIFICATE_DIR;
    DevServiceProcess service(
        "[entry]\nlanguage = en\nplatform = win32\nname = N\n"
        "installer = setup.exe\n",
        {{"setup.exe", "x"}}, true);
    ASSERT_TRUE(service.IsRunning());
    // The second CA both as a hashed file (the CA folder) and as the system's bundle file.
    TemporaryFolder store;
    std::filesystem::copy_file(certificates / "untrusted-ca.pem", store.Path() / "second-ca.pem");
    const std::string rehash =
        std::string(QUARNEL_OPENSSL_EXECUTABLE) + " rehash " + store.Path().string();
    ASSERT_EQ(std::system(rehash.c_str()), 0);
    std::filesystem::copy_file(certificates / "untrusted-ca.pem",
                               store.Path() / "ca-certificates.crt");

    const std::string address = service.Base() + "/closing";
    const int system = ProbeWithSystemStore(store.Path(), address, "");
    if (system == kNoNamespace) {
        GTEST_SKIP() << "this machine allows no bind mount in a private mount namespace";
    }
    EXPECT_EQ(system, CURLE_OK) << "the system's store holds the server's CA";
    EXPECT_EQ(ProbeWithSystemStore(store.Path(), address, (certificates / "dev-ca.pem").string()),
              CURLE_PEER_FAILED_VERIFICATION)
        << "a configured CA must be the only trust store";
}

// A client that offered HTTP/2 would get it and then fail on the server's HTTP/1.0 answer.
TEST(TransferTest, OffersOnlyHttp11) {
    Http2PreferringServer server;
    ASSERT_TRUE(server.IsRunning());
    EXPECT_EQ(Probe(server.Address(), std::string(QUARNEL_DEV_CERTIFICATE_DIR) + "/dev-ca.pem"),
              CURLE_OK);
}

}  // namespace
}  // namespace quarnel
