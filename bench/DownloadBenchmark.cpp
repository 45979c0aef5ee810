// Installer download against `curl -o`: both fetch the same file from the development service on
// loopback HTTPS, one after the other, several rounds each; the best round counts. Prints each
// one's throughput and peak resident memory, and the throughput ratio. Our peak memory must not
// grow with the file size, so the files are 100 MiB and 1 GiB (made in a temporary folder at run
// time and deleted afterwards).
//
//   download_benchmark [--rounds N] [--sizes-mib 100,1024]
//   download_benchmark --download URL TARGET      (one download, used by the benchmark itself)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DevServiceProcess.h"
#include "service/InstallerDownload.h"
#include "text/Conversion.h"

extern char** environ;

namespace {

using quarnel::testing::DevServiceProcess;

class NoDialog : public quarnel::MessageSink {
  public:
    void PostMessage(quarnel::WorkerMessage, intptr_t, intptr_t) override {}
};

int DownloadOnce(const char* url, const char* target) {
    NoDialog sink;
    quarnel::DownloadState state;
    state.installerPath = quarnel::Utf8ToWide(target);
    quarnel::DownloadJob job = quarnel::MakeDownloadJob(state, quarnel::Utf8ToWide(url), sink);
    int32_t result = -1;
    job.onFinished = [&result](const quarnel::WideString&, int32_t code) { result = code; };
    state.worker = std::thread(quarnel::DownloadInstaller, &job);
    state.worker.join();
    return result == 0 ? 0 : 1;
}

struct Run {
    double seconds = 0;
    long peakRssKiB = 0;
    bool ok = false;
};

// Runs `arguments` as a child with its standard error discarded; its time and peak memory.
Run Measure(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    Run run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.peakRssKiB = usage.ru_maxrss;
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

void WriteInstaller(const std::filesystem::path& path, size_t mebibytes) {
    std::ofstream file(path, std::ios::binary);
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
}

Run Best(const std::vector<Run>& runs) {
    Run best;
    for (const Run& run : runs) {
        if (run.ok && (!best.ok || run.seconds < best.seconds)) {
            best = run;
        }
        best.peakRssKiB = std::max(best.peakRssKiB, run.peakRssKiB);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--download") == 0) {
        return DownloadOnce(argv[2], argv[3]);
    }
    int rounds = 3;
    std::vector<size_t> sizes = {100, 1024};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--sizes-mib") == 0) {
            sizes.clear();
            std::istringstream list(argv[i + 1]);
            for (std::string size; std::getline(list, size, ',');) {
                sizes.push_back(std::stoul(size));
            }
        }
    }
    std::string catalog;
    for (size_t size : sizes) {
        catalog += "[entry]\nlanguage = l" + std::to_string(size) +
                   "\nplatform = p\nname = n\ninstaller = installer-" + std::to_string(size) +
                   ".bin\n";
    }
    DevServiceProcess service(catalog, {});
    if (!service.IsRunning()) {
        static_cast<void>(
            std::fprintf(stderr, "download_benchmark: the development service did not start\n"));
        return 1;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string target = (service.Folder() / "downloaded.bin").string();
    std::printf("%-9s %-20s %9s %10s %15s\n", "size", "client", "seconds", "MiB/s", "peak RSS MiB");
    bool allOk = true;
    for (size_t index = 0; index < sizes.size(); ++index) {
        const std::string name = "installer-" + std::to_string(sizes[index]) + ".bin";
        WriteInstaller(service.Folder() / "installers" / name, sizes[index]);
        const std::string url =
            service.Base() + "/installers/" + std::to_string(index + 1) + "/" + name;
        std::vector<Run> ours;
        std::vector<Run> theirs;
        for (int round = 0; round < rounds; ++round) {
            ours.push_back(Measure({self, "--download", url, target}));
            std::filesystem::remove(target);
            theirs.push_back(Measure({"/usr/bin/curl", "-sS", "--cacert",
                                      std::string(QUARNEL_DEV_CERTIFICATE_DIR) + "/dev-ca.pem",
                                      "-o", target, url}));
            std::filesystem::remove(target);
        }
        std::filesystem::remove(service.Folder() / "installers" / name);
        const Run best[] = {Best(ours), Best(theirs)};
        const char* clients[] = {"DownloadInstaller", "curl -o"};
        for (int i = 0; i < 2; ++i) {
            allOk = allOk && best[i].ok;
            std::printf("%-9s %-20s %9.3f %10.1f %15.1f\n",
                        (std::to_string(sizes[index]) + " MiB").c_str(), clients[i],
                        best[i].seconds, static_cast<double>(sizes[index]) / best[i].seconds,
                        static_cast<double>(best[i].peakRssKiB) / 1024.0);
        }
        std::printf("%-9s throughput ratio DownloadInstaller / curl: %.3f\n",
                    (std::to_string(sizes[index]) + " MiB").c_str(),
                    best[1].seconds / best[0].seconds);
    }
    return allOk ? 0 : 1;
}
