// From "download finished" to the installer's end, for a trivial installer that exits at once:
// the installer worker (private copy, signature check of the copy, launch through its descriptor)
// against `openssl cms -verify` of the same payload followed by a plain exec of the file, in the
// same run, several rounds each, alternating; the best round counts. The installers, 100 MiB and
// 1 GiB, are signed at run time with a root made for the run and removed afterwards. Prints each
// one's time and peak resident memory, and the time ratio. Run as root (the launch is direct).
//
//   installer_launch_benchmark [--rounds N] [--sizes-mib 100,1024] [--folder DIR]
//   installer_launch_benchmark --launch FILE ROOT.pem     (one worker run, used by the benchmark)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/TemporaryFolder.h"
#include "text/Conversion.h"
#include "wizard/InstallerWorkerOptions.h"
#include "wizard/SignedInstallers.h"

extern char** environ;

namespace {

constexpr char kInstallerScript[] = "#!/bin/sh\nexit 0\n";

class CodeSink : public quarnel::MessageSink {
  public:
    void PostMessage(quarnel::WorkerMessage, intptr_t wParam, intptr_t) override {
        code = static_cast<uint32_t>(wParam);
    }
    uint32_t code = 0xFFFFFFFF;
};

int LaunchOnce(const char* file, const char* rootPath) {
    std::ifstream root(rootPath);
    quarnel::InstallerWorkerOptions options;
    options.route = quarnel::ElevationRoute::Direct;
    options.trustAnchorsPem = std::string(std::istreambuf_iterator<char>(root), {});
    auto run = std::make_shared<quarnel::InstallerRun>();
    run->installerPath = quarnel::Utf8ToWide(file);
    run->sessionId = quarnel::Utf8ToWide("0f8fad5b-d9cb-469f-a165-70867728950e");
    auto sink = std::make_shared<CodeSink>();
    run->sink = sink;
    quarnel::RunInstallerWith(run, options);
    return sink->code == 0 ? 0 : 1;
}

struct Run {
    double seconds = 0;
    long peakRssKiB = 0;
    bool ok = false;
};

// Runs `arguments` as a child, its standard output and error discarded; its time and peak memory.
Run Measure(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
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

// Both steps of the reference, one after the other.
Run Reference(const std::string& payload, const std::string& signature, const std::string& root) {
    const Run verify = Measure({"/usr/bin/openssl", "cms", "-verify", "-binary", "-inform", "DER",
                                "-in", signature, "-content", payload, "-CAfile", root, "-purpose",
                                "any", "-out", "/dev/null"});
    const Run exec = Measure({payload});
    return {verify.seconds + exec.seconds, std::max(verify.peakRssKiB, exec.peakRssKiB),
            verify.ok && exec.ok};
}

// The trivial installer's script followed by pseudo-random bytes up to `mebibytes`.
void WritePayload(const std::string& path, size_t mebibytes) {
    std::ofstream file(path, std::ios::binary);
    file << kInstallerScript;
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
    ::chmod(path.c_str(), 0700);
}

// The signed installer: the payload with the trusted signer's signature appended.
bool WriteSignedCopy(const std::string& payload, const std::string& signature,
                     const std::string& installer) {
    std::filesystem::copy_file(payload, installer,
                               std::filesystem::copy_options::overwrite_existing);
    const std::vector<uint8_t> der = quarnel::testing::ReadFile(signature);
    std::ofstream file(installer, std::ios::binary | std::ios::app);
    file.write(reinterpret_cast<const char*>(der.data()), static_cast<std::streamsize>(der.size()));
    const auto length = static_cast<uint32_t>(der.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        file.put(static_cast<char>((length >> shift) & 0xFF));
    }
    file << "~Quarnel signature appended~\n";
    return static_cast<bool>(file);
}

Run Best(const std::vector<Run>& runs) {
    Run best;
    for (const Run& run : runs) {
        if (run.ok && (!best.ok || run.seconds < best.seconds)) {
            best.seconds = run.seconds;
            best.ok = true;
        }
        best.peakRssKiB = std::max(best.peakRssKiB, run.peakRssKiB);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--launch") == 0) {
        return LaunchOnce(argv[2], argv[3]);
    }
    int rounds = 3;
    std::vector<size_t> sizes = {100, 1024};
    std::string folder;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--folder") == 0) {
            folder = argv[i + 1];
        } else if (std::strcmp(argv[i], "--sizes-mib") == 0) {
            sizes.clear();
            std::istringstream list(argv[i + 1]);
            for (std::string size; std::getline(list, size, ',');) {
                sizes.push_back(std::stoul(size));
            }
        }
    }
    quarnel::testing::TemporaryFolder scratch;
    if (folder.empty()) {
        folder = scratch.path();
    }
    quarnel::testing::SignedInstallers signing;
    if (!signing.ready()) {
        std::fprintf(stderr, "installer_launch_benchmark: cannot make the signing identities\n");
        return 1;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string root = signing.TrustedRootPath();
    std::printf("%-9s %-40s %9s %15s\n", "size", "path", "seconds", "peak RSS MiB");
    bool allOk = true;
    for (size_t size : sizes) {
        const std::string payload = folder + "/payload.run";
        const std::string signature = folder + "/payload.der";
        const std::string installer = folder + "/setup.run";
        WritePayload(payload, size);
        if (!signing.SignDetached(payload, signature) ||
            !WriteSignedCopy(payload, signature, installer)) {
            std::fprintf(stderr, "installer_launch_benchmark: cannot sign %s\n", payload.c_str());
            return 1;
        }
        std::vector<Run> ours;
        std::vector<Run> theirs;
        for (int round = 0; round < rounds; ++round) {
            if (round % 2 == 0) {
                ours.push_back(Measure({self, "--launch", installer, root}));
                theirs.push_back(Reference(payload, signature, root));
            } else {
                theirs.push_back(Reference(payload, signature, root));
                ours.push_back(Measure({self, "--launch", installer, root}));
            }
        }
        for (const std::string& path : {payload, signature, installer}) {
            std::filesystem::remove(path);
        }
        const Run best[] = {Best(ours), Best(theirs)};
        const char* paths[] = {"RunInstaller (copy, verify, launch)", "openssl cms -verify + exec"};
        for (int i = 0; i < 2; ++i) {
            allOk = allOk && best[i].ok;
            std::printf("%-9s %-40s %9.3f %15.1f\n", (std::to_string(size) + " MiB").c_str(),
                        paths[i], best[i].seconds,
                        static_cast<double>(best[i].peakRssKiB) / 1024.0);
        }
        std::printf("%-9s time ratio RunInstaller / reference: %.3f\n",
                    (std::to_string(size) + " MiB").c_str(), best[0].seconds / best[1].seconds);
    }
    return allOk ? 0 : 1;
}
