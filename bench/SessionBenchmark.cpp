// The wizard session as its users meet it, against reference programs in the same run (best of
// several rounds, alternating):
//   start-up  from the exec of a stamped copy to the first byte of its information request at the
//             service's port, against curl making a request to the same port;
//   cancel    from the close command (SIGTERM, which the wizard handles as the window's close
//             button) to the process's exit, while the service is silent and while data flows;
//   session   a whole session (request, download, signature check, a trivial installer, report)
//             against `curl -o` of the same file plus `openssl cms -verify` of it plus an exec.
// The wizard runs on Qt's offscreen platform; the development service listens on the port the
// program was built to call, which must be free. Run as root (the installer starts directly).
//
//   session_benchmark [--rounds N] [--session-mib 1024]

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DevServiceProcess.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quarnel::testing::DevServiceProcess;
using quarnel::testing::TemporaryFolder;

const std::string kCertificates = QUARNEL_DEV_CERTIFICATE_DIR;
const std::string kPort = std::to_string(QUARNEL_DEV_SERVICE_PORT);

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Child {
    pid_t pid = -1;
    Clock::time_point start;
};

// Starts `arguments` with the wizard's environment, output discarded.
Child Start(std::vector<std::string> arguments, const std::string& home) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables = {"HOME=" + home, "PATH=/usr/bin:/bin",
                                          "QT_QPA_PLATFORM=offscreen", "LC_ALL=C.UTF-8"};
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Child child;
    child.start = Clock::now();
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        child.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

struct Ended {
    int status = -1;
    long peakRssKiB = 0;
};

Ended Wait(const Child& child) {
    Ended ended;
    int status = 0;
    rusage usage{};
    if (child.pid > 0 && wait4(child.pid, &status, 0, &usage) == child.pid) {
        ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ended.peakRssKiB = usage.ru_maxrss;
    }
    return ended;
}

// Runs a reference program to its end; its time, or -1 when it failed.
double Timed(const std::vector<std::string>& arguments, const std::string& home) {
    const Child child = Start(arguments, home);
    const Ended ended = Wait(child);
    return ended.status == 0 ? Seconds(child.start) : -1;
}

// A listener on the service's port that notes when the first byte of a connection arrives.
class FirstByteListener {
  public:
    FirstByteListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(QUARNEL_DEV_SERVICE_PORT));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(fd_, 4) == 0;
    }
    ~FirstByteListener() { ::close(fd_); }
    bool ok() const { return ok_; }

    // Seconds from `since` to the first byte of the next connection.
    double FirstByteAfter(Clock::time_point since) const {
        const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        char byte = 0;
        const bool read = connection >= 0 && ::recv(connection, &byte, 1, 0) == 1;
        const double seconds = read ? Seconds(since) : -1;
        ::close(connection);
        return seconds;
    }

  private:
    int fd_ = -1;
    bool ok_ = false;
};

// Best (smallest) non-negative value.
double Best(const std::vector<double>& values) {
    double best = -1;
    for (double value : values) {
        if (value >= 0 && (best < 0 || value < best)) {
            best = value;
        }
    }
    return best;
}

std::string Stamp(const std::string& folder, const std::string& product) {
    const std::string target = folder + "/setup.exe";
    const Child child = Start({QUARNEL_EXECUTABLE, "/configure", "targetFile=" + target,
                               "productId=" + product, "platform=linux-x64", "language=en"},
                              folder);
    return Wait(child).status == 0 ? target : "";
}

void StartUp(int rounds, const TemporaryFolder& folder) {
    const std::string program = Stamp(folder.Path().string(), "SILENT::STD");
    FirstByteListener listener;
    if (program.empty() || !listener.ok()) {
        std::puts("start-up: cannot stamp a copy or listen on the service's port");
        return;
    }
    std::vector<double> wizard;
    std::vector<double> curl;
    for (int round = 0; round < rounds; ++round) {
        const Child session = Start({program}, folder.Path().string());
        wizard.push_back(listener.FirstByteAfter(session.start));
        ::kill(session.pid, SIGKILL);
        Wait(session);
        const Child reference =
            Start({"/usr/bin/curl", "-s", "-o", "/dev/null", "--max-time", "2", "--cacert",
                   kCertificates + "/dev-ca.pem",
                   "https://localhost:" + kPort + "/api/v1/installer/getinfo?ProductCode=X"},
                  folder.Path().string());
        curl.push_back(listener.FirstByteAfter(reference.start));
        ::kill(reference.pid, SIGKILL);
        Wait(reference);
    }
    const double ours = Best(wizard);
    const double theirs = Best(curl);
    std::printf(
        "start-up to the request's first byte: wizard %.1f ms, curl %.1f ms, "
        "difference %.1f ms\n",
        ours * 1000, theirs * 1000, (ours - theirs) * 1000);
}

// From SIGTERM `delay` seconds after the start to the exit of a session for `product`.
double CancelAfter(const std::string& program, double delay, const std::string& home) {
    const Child session = Start({program}, home);
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(delay * 1000)));
    const auto signalled = Clock::now();
    ::kill(session.pid, SIGTERM);
    const Ended ended = Wait(session);
    return ended.status == 0 ? Seconds(signalled) : -1;
}

void Cancel(int rounds, const TemporaryFolder& folder) {
    const std::string catalog =
        "[entry]\nproduct = SILENT\nedition = STD\nlanguage = en\nplatform = linux-x64\n"
        "name = Silent\ninstaller = big.bin\ninfo-fault = never\n"
        "[entry]\nproduct = SLOW\nedition = STD\nlanguage = en\nplatform = linux-x64\n"
        "name = Slow\ninstaller = big.bin\ndownload-fault = throttle 1048576\n";
    const DevServiceProcess service(catalog, {{"big.bin", ""}}, false, QUARNEL_DEV_SERVICE_PORT);
    fs::resize_file(service.Folder() / "installers" / "big.bin", std::uintmax_t{64} << 20);
    const std::string home = folder.Path().string();
    for (const char* product : {"SILENT", "SLOW"}) {
        const std::string program = Stamp(home, std::string(product) + "::STD");
        std::vector<double> times;
        for (int round = 0; round < rounds; ++round) {
            times.push_back(CancelAfter(program, 2.0, home));
            fs::remove_all(folder.Path() / "Downloads");
        }
        std::printf("cancel (%s): close command to exit %.1f ms\n",
                    std::strcmp(product, "SILENT") == 0 ? "service silent" : "data flowing",
                    Best(times) * 1000);
    }
}

// The trivial installer's script, then `mebibytes` of pseudo-random bytes.
void WritePayload(const std::string& path, size_t mebibytes) {
    std::ofstream file(path, std::ios::binary);
    file << "#!/bin/sh\nexit 0\n";
    std::vector<uint64_t> block(size_t{1024} * 1024 / sizeof(uint64_t));
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < mebibytes; ++i) {
        for (uint64_t& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        file.write(reinterpret_cast<const char*>(block.data()),
                   static_cast<std::streamsize>(block.size() * sizeof(uint64_t)));
    }
    file.close();
    fs::permissions(path, fs::perms::owner_all);
}

// The detached DER signature at the end of a signed file: before its length and magic.
bool ExtractSignature(const std::string& signedFile, const std::string& signature) {
    std::ifstream in(signedFile, std::ios::binary);
    constexpr size_t kMagic = 29;
    in.seekg(-static_cast<std::streamoff>(kMagic + 4), std::ios::end);
    unsigned char length[4] = {};
    in.read(reinterpret_cast<char*>(length), 4);
    const size_t size = (size_t{length[0]} << 24) | (size_t{length[1]} << 16) |
                        (size_t{length[2]} << 8) | length[3];
    in.seekg(-static_cast<std::streamoff>(kMagic + 4 + size), std::ios::end);
    std::string der(size, '\0');
    in.read(der.data(), static_cast<std::streamsize>(size));
    std::ofstream(signature, std::ios::binary) << der;
    return static_cast<bool>(in);
}

void Session(int rounds, size_t mebibytes, const TemporaryFolder& folder) {
    const std::string home = folder.Path().string();
    const std::string payload = home + "/payload.run";
    WritePayload(payload, mebibytes);
    // The installer is signed straight into the service's folder: this process stays small, as a
    // spawned child's peak memory starts from its parent's.
    const DevServiceProcess service(
        "[entry]\nproduct = BIG\nedition = STD\nlanguage = en\nplatform = linux-x64\n"
        "name = Big\ninstaller = setup.run\n",
        {{"setup.run", ""}}, false, QUARNEL_DEV_SERVICE_PORT);
    const std::string installer = (service.Folder() / "installers" / "setup.run").string();
    const std::string signature = home + "/setup.der";
    if (Timed({QUARNEL_SIGN_EXECUTABLE, "--key", kCertificates + "/code-signing.key", "--cert",
               kCertificates + "/code-signing.pem", payload, installer},
              home) < 0 ||
        !ExtractSignature(installer, signature)) {
        std::puts("session: cannot sign the installer");
        return;
    }
    const std::string program = Stamp(home, "BIG::STD");
    std::vector<double> wizard;
    std::vector<double> reference;
    long wizardRss = 0;
    for (int round = 0; round < rounds; ++round) {
        fs::remove_all(folder.Path() / "Downloads");
        const Child session = Start({program}, home);
        const Ended ended = Wait(session);
        wizard.push_back(ended.status == 0 ? Seconds(session.start) : -1);
        wizardRss = std::max(wizardRss, ended.peakRssKiB);
        const std::string copy = home + "/curl-copy.run";
        const double fetch =
            Timed({"/usr/bin/curl", "-s", "--cacert", kCertificates + "/dev-ca.pem", "-o", copy,
                   service.Base() + "/installers/1/setup.run"},
                  home);
        const double verify = Timed(
            {"/usr/bin/openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", signature,
             "-content", payload, "-CAfile", kCertificates + "/code-signing-root.pem", "-purpose",
             "any", "-out", "/dev/null"},
            home);
        const double run = Timed({payload}, home);
        reference.push_back(fetch < 0 || verify < 0 || run < 0 ? -1 : fetch + verify + run);
        fs::remove(copy);
    }
    const double ours = Best(wizard);
    const double theirs = Best(reference);
    std::printf(
        "whole session, %zu MiB: wizard %.2f s (peak RSS %.1f MiB), curl -o + openssl cms "
        "-verify + exec %.2f s, ratio %.2f\n",
        mebibytes, ours, static_cast<double>(wizardRss) / 1024, theirs,
        theirs > 0 ? ours / theirs : 0);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    size_t sessionMiB = 1024;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--session-mib") == 0) {
            sessionMiB = static_cast<size_t>(std::max(1, std::atoi(argv[i + 1])));
        }
    }
    const TemporaryFolder folder;
    StartUp(rounds * 3, folder);
    Cancel(rounds, folder);
    Session(rounds, sessionMiB, folder);
    return 0;
}
