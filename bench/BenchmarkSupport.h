#pragma once

// What the benchmarks in this folder share: running a child program and measuring its time and
// peak resident memory, choosing a benchmark's best round, writing the pseudo-random files they
// measure, and reading their "--name value" options. For the benchmark programs only; every
// function is synchronous and reports failures through its result, never by throwing, except the
// option readers, which throw std::invalid_argument / std::out_of_range on malformed numbers.
//
// A child started by posix_spawn (vfork-style) begins with its parent's peak resident memory in
// ru_maxrss, so a child's figure can never be below the benchmark process's own peak. A benchmark
// must therefore stay small at the moment it spawns what it measures: it writes its large files
// in blocks and never holds them in memory.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace quarnel::bench {

// One measured child: wall time from its start to its exit, its peak resident memory, and whether
// it exited with status 0. All zero and false when it could not be started or waited for.
struct Run {
    double seconds = 0;
    long peakRssKiB = 0;
    bool ok = false;
};

// Where a child's standard output or error goes: /dev/null, this process's own stream, or (any
// other value) a descriptor of this process.
constexpr int kDiscard = -1;
constexpr int kInherit = -2;
struct Streams {
    int output = kDiscard;
    int error = kDiscard;
};

// A started child; pid is -1 when it could not be started.
struct Child {
    pid_t pid = -1;
    std::chrono::steady_clock::time_point start;
};

// Starts the program at the path arguments[0] with `arguments`, its standard input this
// process's, its output and error as `streams` says, and `environment` ("NAME=value" entries),
// or this process's environment when it is empty. The caller must Wait for it.
Child Spawn(std::vector<std::string> arguments, Streams streams = {},
            std::vector<std::string> environment = {});

// Waits for `child` to end; the time since its start, its peak memory and its exit status.
Run Wait(const Child& child);

// Spawn and Wait in one: runs `arguments` to its end.
Run Measure(std::vector<std::string> arguments, Streams streams = {});

// The best of a benchmark's rounds: the shortest time among the runs that succeeded (ok is false
// when none did), and the largest peak memory among all of them.
Run Best(const std::vector<Run>& runs);

// Writes `mebibytes` MiB of the same pseudo-random bytes on every call to `path`, after `prefix`,
// one MiB at a time. False when the file could not be written.
bool WritePseudoRandomFile(const std::string& path, size_t mebibytes,
                           const std::string& prefix = {});

// A trivial installer at `path`: a shell script that exits with 0 at once, followed by `mebibytes`
// MiB of pseudo-random bytes, executable by its owner only.
bool WriteTrivialInstaller(const std::string& path, size_t mebibytes);

// Writes the detached DER signature appended to the signed file at `signedFile` (followed by its
// 4-byte big-endian length and the 29-byte magic) to `derFile`. False when either file failed.
bool ExtractSignature(const std::string& signedFile, const std::string& derFile);

// The path of this benchmark's own executable, for running itself as a measured child.
std::string SelfPath();

// A benchmark's command line: "--name value" pairs after the program's name; the last of a
// repeated name counts, a trailing name without a value is ignored.
class Options {
  public:
    Options(int argc, char** argv);

    // The value given for `name`, or "" when it was not given.
    std::string Text(const std::string& name) const;
    // The number given for `name`, at least 1 (atoi semantics), or `fallback` when not given.
    int Count(const std::string& name, int fallback) const;
    // --rounds: Count("--rounds", 3).
    int Rounds() const;
    // --sizes-mib: a comma-separated list of sizes in MiB, by default 100 and 1024.
    std::vector<size_t> SizesMiB() const;

  private:
    std::map<std::string, std::string> values_;
};

}  // namespace quarnel::bench
