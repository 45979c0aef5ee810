#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "DevServiceProcess.h"

namespace quarnel {
namespace {

using testing::DevServiceProcess;
using testing::TemporaryFolder;

constexpr int kNoNamespace = 200;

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
TEST(TrustStoreTest, ConfiguredCaIsTheOnlyTrustStore) {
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

}  // namespace
}  // namespace quarnel
