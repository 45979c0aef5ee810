/*
 * Implements the benchmark helpers on POSIX. Spawn builds null-terminated argv and envp arrays
 * over the caller's strings, routes the child's output and error through posix_spawn file actions,
 * and records the start time. Wait then reaps that child with wait4 to read its exit status and
 * rusage peak memory. Measure chains the two, Best folds several Runs into one, and the file
 * writers, signature extractor and Options parser stand alone.
 */
#include "BenchmarkSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace quarnel::bench {

namespace {

// The pointers point into the strings' own buffers, so they are valid only while `strings` lives
// unchanged. The trailing nullptr is the terminator that argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// kInherit adds no action, so the child keeps this process's stream. Any other value is dup2'ed
// onto `stream`.
void Direct(posix_spawn_file_actions_t* actions, int stream, int target) {
    if (target == kDiscard) {
        posix_spawn_file_actions_addopen(actions, stream, "/dev/null", O_WRONLY, 0);
    } else if (target != kInherit) {
        posix_spawn_file_actions_adddup2(actions, target, stream);
    }
}

}  // namespace

Child Spawn(std::vector<std::string> arguments, Streams streams,
            std::vector<std::string> environment) {
    const std::vector<char*> argv = Pointers(arguments);
    const std::vector<char*> envp = Pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    Direct(&actions, STDOUT_FILENO, streams.output);
    Direct(&actions, STDERR_FILENO, streams.error);
    Child child;
    // Taken before posix_spawn, so the measured time includes starting the child.
    child.start = std::chrono::steady_clock::now();
    // argv[0] is used as a path and not searched for in PATH. An empty `environment` passes this
    // process's environ instead of the bare terminator.
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(),
                    environment.empty() ? environ : envp.data()) != 0) {
        // Wait checks for pid > 0, so a failed start yields the all-zero Run.
        child.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

Run Wait(const Child& child) {
    Run run;
    int status = 0;
    rusage usage{};
    if (child.pid > 0 && ::wait4(child.pid, &status, 0, &usage) == child.pid) {
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - child.start).count();
        run.peakRssKiB = usage.ru_maxrss;
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return run;
}

Run Measure(std::vector<std::string> arguments, Streams streams) {
    return Wait(Spawn(std::move(arguments), streams));
}

Run Best(const std::vector<Run>& runs) {
    Run best;
    for (const Run& run : runs) {
        // For example, runs (ok, 2.0 s, 50000), (failed, 0.5 s, 80000) and (ok, 1.5 s, 40000) give
        // 1.5 s, ok, and 80000 KiB, because peak memory counts failed runs too.
        if (run.ok && (!best.ok || run.seconds < best.seconds)) {
            best.seconds = run.seconds;
            best.ok = true;
        }
        best.peakRssKiB = std::max(best.peakRssKiB, run.peakRssKiB);
    }
    return best;
}

bool WritePseudoRandomFile(const std::string& path, size_t mebibytes, const std::string& prefix) {
    std::ofstream file(path, std::ios::binary);
    file << prefix;
    // 131072 words make one MiB. The fixed seed makes every call produce the same bytes after the
    // prefix.
    std::vector<uint64_t> block(size_t{1024} * 1024 / sizeof(uint64_t));
    uint64_t state = 0x9E3779B97F4A7C15ull;  // xorshift64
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
    // close flushes the stream, so the state tested here covers every buffered write.
    return static_cast<bool>(file);
}

bool WriteTrivialInstaller(const std::string& path, size_t mebibytes) {
    return WritePseudoRandomFile(path, mebibytes, "#!/bin/sh\nexit 0\n") &&
           ::chmod(path.c_str(), 0700) == 0;
}

bool ExtractSignature(const std::string& signedFile, const std::string& derFile) {
    // Trailer layout from the end: 4 length bytes, then the 29-byte magic.
    constexpr std::streamoff kTrailer = 29 + 4;  // magic and length
    std::ifstream in(signedFile, std::ios::binary);
    in.seekg(-kTrailer, std::ios::end);
    unsigned char length[4] = {};
    in.read(reinterpret_cast<char*>(length), 4);
    // Big-endian: bytes 00 00 05 DC give 1500.
    const std::streamoff size =
        (std::streamoff{length[0]} << 24) | (length[1] << 16) | (length[2] << 8) | length[3];
    // The DER starts that many bytes before the length field.
    in.seekg(-(kTrailer + size), std::ios::end);
    std::string der(static_cast<size_t>(size), '\0');
    in.read(der.data(), size);
    std::ofstream out(derFile, std::ios::binary);
    out << der;
    return static_cast<bool>(in) && static_cast<bool>(out);
}

std::string SelfPath() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

Options::Options(int argc, char** argv) {
    // Values pair with the preceding name. A later repeat overwrites an earlier one, and a lone
    // trailing name fails the i + 1 < argc test.
    for (int i = 1; i + 1 < argc; i += 2) {
        values_[argv[i]] = argv[i + 1];
    }
}

std::string Options::Text(const std::string& name) const {
    const auto found = values_.find(name);
    return found == values_.end() ? std::string() : found->second;
}

int Options::Count(const std::string& name, int fallback) const {
    const auto found = values_.find(name);
    // A non-numeric or zero value reads as 0 from atoi and is raised to 1.
    return found == values_.end() ? fallback : std::max(1, std::atoi(found->second.c_str()));
}

int Options::Rounds() const {
    return Count("--rounds", 3);
}

std::vector<size_t> Options::SizesMiB() const {
    const auto found = values_.find("--sizes-mib");
    if (found == values_.end()) {
        return {100, 1024};
    }
    std::vector<size_t> sizes;
    std::istringstream list(found->second);
    // std::stoul throws on an entry that is not a number.
    for (std::string size; std::getline(list, size, ',');) {
        sizes.push_back(std::stoul(size));
    }
    return sizes;
}

}  // namespace quarnel::bench
