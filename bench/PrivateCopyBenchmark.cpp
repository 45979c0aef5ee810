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
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "BenchmarkSupport.h"
#include "platform/PrivateCopy.h"
#include "platform/RegularFile.h"
#include "platform/ScopedFd.h"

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

// One copy's measurement and the shared memory its child reported pinning.
struct Copy {
    quarnel::bench::Run run;
    long pinnedKiB = 0;
};

// Runs `arguments` (a CopyOnce) as a child, its standard output read back through a pipe.
Copy Measure(std::vector<std::string> arguments) {
    int pipeFds[2];
    Copy copy;
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return copy;
    }
    const quarnel::bench::Child child =
        quarnel::bench::Spawn(std::move(arguments), {pipeFds[1], quarnel::bench::kInherit});
    ::close(pipeFds[1]);
    char text[64] = {};
    const ssize_t count = child.pid > 0 ? ::read(pipeFds[0], text, sizeof text - 1) : 0;
    copy.run = quarnel::bench::Wait(child);
    copy.pinnedKiB = count > 0 ? std::atol(text) : 0;
    ::close(pipeFds[0]);
    return copy;
}

// The best round's time and memory, and the most memory any round pinned.
Copy Best(const std::vector<Copy>& copies) {
    std::vector<quarnel::bench::Run> runs;
    Copy best;
    for (const Copy& copy : copies) {
        runs.push_back(copy.run);
        best.pinnedKiB = std::max(best.pinnedKiB, copy.pinnedKiB);
    }
    best.run = quarnel::bench::Best(runs);
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--copy") == 0) {
        return CopyOnce(argv[2], argv[3]);
    }
    const quarnel::bench::Options options(argc, argv);
    const int rounds = options.Rounds();
    const std::vector<size_t> sizes = options.SizesMiB();
    std::string folder = options.Text("--folder");
    std::string pattern = "/tmp/quarnel-copy-bench-XXXXXX";
    if (folder.empty() && ::mkdtemp(pattern.data()) != nullptr) {
        folder = pattern;
    }
    const std::string self = quarnel::bench::SelfPath();
    std::printf("%-9s %-34s %9s %14s %16s\n", "size", "method", "seconds", "peak RSS MiB",
                "pinned MiB");
    bool allOk = true;
    for (size_t size : sizes) {
        const std::string file = folder + "/installer-" + std::to_string(size) + ".bin";
        quarnel::bench::WritePseudoRandomFile(file, size);
        std::vector<Copy> unnamed;
        std::vector<Copy> sealed;
        for (int round = 0; round < rounds; ++round) {
            unnamed.push_back(Measure({self, "--copy", "unnamed", file}));
            sealed.push_back(Measure({self, "--copy", "sealed", file}));
        }
        std::filesystem::remove(file);
        const Copy best[] = {Best(unnamed), Best(sealed)};
        const char* methods[] = {"O_TMPFILE + copy_file_range", "sealed memfd"};
        for (int i = 0; i < 2; ++i) {
            allOk = allOk && best[i].run.ok;
            std::printf("%-9s %-34s %9.3f %14.1f %16.1f\n", (std::to_string(size) + " MiB").c_str(),
                        methods[i], best[i].run.seconds,
                        static_cast<double>(best[i].run.peakRssKiB) / 1024.0,
                        static_cast<double>(best[i].pinnedKiB) / 1024.0);
        }
    }
    if (folder == pattern) {
        std::filesystem::remove_all(folder);
    }
    return allOk ? 0 : 1;
}
