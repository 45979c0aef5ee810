// The two ways of holding a private copy of the installer, side by side: an unnamed O_TMPFILE file
// filled by copy_file_range, and a sealed memfd. Each copy is made in a child process of its own,
// several rounds each, of a 100 MiB and a 1 GiB file in the given folder (default: a temporary
// folder under /tmp; give a folder on the file system downloads land on). Prints the best time,
// the child's peak resident memory, and the memory the copy pins while it is held (shared memory
// that the kernel can neither write out nor drop; an unnamed file's pages are ordinary page cache).
//
//   private_copy_benchmark [--rounds N] [--sizes-mib 100,1024] [--folder DIR]
//   private_copy_benchmark --copy unnamed|sealed FILE     (one copy, used by the benchmark itself)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/PrivateCopy.h"
#include "platform/RegularFile.h"
#include "platform/ScopedFd.h"

extern char** environ;

namespace {

using quarnel::PrivateCopy;

long ShmemKiB() {
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);) {
        if (line.rfind("Shmem:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// Makes one copy and prints the shared memory it pins, in KiB; exit status 0 on success.
int CopyOnce(const std::string& method, const std::string& file) {
    const long before = ShmemKiB();
    quarnel::ScopedFd source(quarnel::OpenRegularFile(file));
    PrivateCopy copy;
    const auto kind =
        method == "sealed" ? PrivateCopy::Method::SealedMemory : PrivateCopy::Method::UnnamedFile;
    const std::string folder = std::filesystem::path(file).parent_path().string();
    if (!copy.MakeWith(kind, source.get(), folder)) {
        return 1;
    }
    std::printf("%ld\n", std::max(0L, ShmemKiB() - before));
    return 0;
}

struct Run {
    double seconds = 0;
    long peakRssKiB = 0;
    long pinnedKiB = 0;
    bool ok = false;
};

Run Measure(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int pipeFds[2];
    Run run;
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        ::close(pipeFds[1]);
        char text[64] = {};
        const ssize_t count = ::read(pipeFds[0], text, sizeof text - 1);
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.peakRssKiB = usage.ru_maxrss;
        run.pinnedKiB = count > 0 ? std::atol(text) : 0;
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
        ::close(pipeFds[1]);
    }
    ::close(pipeFds[0]);
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

void WriteFile(const std::filesystem::path& path, size_t mebibytes) {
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
            best.seconds = run.seconds;
            best.ok = true;
        }
        best.peakRssKiB = std::max(best.peakRssKiB, run.peakRssKiB);
        best.pinnedKiB = std::max(best.pinnedKiB, run.pinnedKiB);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--copy") == 0) {
        return CopyOnce(argv[2], argv[3]);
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
    std::string pattern = "/tmp/quarnel-copy-bench-XXXXXX";
    if (folder.empty() && ::mkdtemp(pattern.data()) != nullptr) {
        folder = pattern;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::printf("%-9s %-34s %9s %14s %16s\n", "size", "method", "seconds", "peak RSS MiB",
                "pinned MiB");
    bool allOk = true;
    for (size_t size : sizes) {
        const std::string file = folder + "/installer-" + std::to_string(size) + ".bin";
        WriteFile(file, size);
        std::vector<Run> unnamed;
        std::vector<Run> sealed;
        for (int round = 0; round < rounds; ++round) {
            unnamed.push_back(Measure({self, "--copy", "unnamed", file}));
            sealed.push_back(Measure({self, "--copy", "sealed", file}));
        }
        std::filesystem::remove(file);
        const Run best[] = {Best(unnamed), Best(sealed)};
        const char* methods[] = {"O_TMPFILE + copy_file_range", "sealed memfd"};
        for (int i = 0; i < 2; ++i) {
            allOk = allOk && best[i].ok;
            std::printf("%-9s %-34s %9.3f %14.1f %16.1f\n", (std::to_string(size) + " MiB").c_str(),
                        methods[i], best[i].seconds,
                        static_cast<double>(best[i].peakRssKiB) / 1024.0,
                        static_cast<double>(best[i].pinnedKiB) / 1024.0);
        }
    }
    if (folder == pattern) {
        std::filesystem::remove_all(folder);
    }
    return allOk ? 0 : 1;
}
