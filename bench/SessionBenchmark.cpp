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

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BenchmarkSupport.h"
#include "DevServiceProcess.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quarnel::bench::Child;
using quarnel::bench::Run;
using quarnel::bench::Wait;
using quarnel::testing::DevServiceProcess;
using quarnel::testing::TemporaryFolder;

const std::string kCertificates = QUARNEL_DEV_CERTIFICATE_DIR;
const std::string kPort = std::to_string(QUARNEL_DEV_SERVICE_PORT);

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Starts `arguments` with the wizard's environment, output discarded.
Child Start(std::vector<std::string> arguments, const std::string& home) {
    return quarnel::bench::Spawn(
        std::move(arguments), {},
        {"HOME=" + home, "PATH=/usr/bin:/bin", "QT_QPA_PLATFORM=offscreen", "LC_ALL=C.UTF-8"});
}

// Runs a reference program to its end; its time, or -1 when it failed.
double Timed(const std::vector<std::string>& arguments, const std::string& home) {
    const Run run = Wait(Start(arguments, home));
    return run.ok ? run.seconds : -1;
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
    return Wait(child).ok ? target : "";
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
    return Wait(session).ok ? Seconds(signalled) : -1;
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

void Session(int rounds, size_t mebibytes, const TemporaryFolder& folder) {
    const std::string home = folder.Path().string();
    const std::string payload = home + "/payload.run";
    quarnel::bench::WriteTrivialInstaller(payload, mebibytes);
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
        !quarnel::bench::ExtractSignature(installer, signature)) {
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
        const Run ended = Wait(session);
        wizard.push_back(ended.ok ? ended.seconds : -1);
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
    const quarnel::bench::Options options(argc, argv);
    const int rounds = options.Rounds();
    const auto sessionMiB = static_cast<size_t>(options.Count("--session-mib", 1024));
    const TemporaryFolder folder;
    StartUp(rounds * 3, folder);
    Cancel(rounds, folder);
    Session(rounds, sessionMiB, folder);
    return 0;
}
