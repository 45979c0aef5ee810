// Installer signature verification against `openssl cms -verify`: both check the same signed
// payload, one after the other, several rounds each; the best round counts. `quarnel-sign --verify`
// checks the signed file against the build's trust anchors; openssl checks the same payload bytes
// and the same DER signature against the same root. The benchmark also runs itself as a bare
// verifier (`--verify FILE`: VerifyInstallerSignature and nothing else), whose process does not
// load libcurl and its libraries as quarnel-sign does, to show the check's own memory. Prints each
// one's time and peak resident memory and the time ratios to openssl. Our peak memory must not grow
// with the payload, so the payloads are 100 MiB and 1 GiB (made in a temporary folder at run time
// and deleted afterwards). Needs a development build (its code-signing certificate signs the
// payloads).
//
//   signature_benchmark [--rounds N] [--sizes-mib 100,1024]
//   signature_benchmark --verify FILE      (one check, used by the benchmark itself)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/InstallerSignature.h"

extern char** environ;

namespace {

const std::string kSigner = QUARNEL_SIGN_EXECUTABLE;
const std::string kOpenssl = QUARNEL_OPENSSL_EXECUTABLE;
const std::string kCertificates = QUARNEL_DEV_CERTIFICATE_DIR;

struct Run {
    double seconds = 0;
    long peakRssKiB = 0;
    bool ok = false;
};

// Runs `arguments` as a child with its output discarded; its time and peak memory.
Run Measure(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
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

void WritePayload(const std::filesystem::path& path, size_t mebibytes) {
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

// Writes the DER signature of the signed file at `signedPath` to `derPath` (the layout's last
// 33 bytes hold its length).
bool ExtractSignature(const std::filesystem::path& signedPath,
                      const std::filesystem::path& derPath) {
    std::ifstream in(signedPath, std::ios::binary);
    const auto size = static_cast<std::streamoff>(std::filesystem::file_size(signedPath));
    unsigned char length[4];
    in.seekg(size - 33);
    in.read(reinterpret_cast<char*>(length), 4);
    const std::streamoff derSize =
        (std::streamoff{length[0]} << 24) | (length[1] << 16) | (length[2] << 8) | length[3];
    std::vector<char> der(static_cast<size_t>(derSize));
    in.seekg(size - 33 - derSize);
    in.read(der.data(), derSize);
    std::ofstream(derPath, std::ios::binary).write(der.data(), derSize);
    return in.good();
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

std::filesystem::path MakeFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quarnel-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--verify") == 0) {
        return quarnel::VerifyInstallerSignature(argv[2]) == 0 ? 0 : 1;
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
    if (!std::filesystem::exists(kCertificates + "/code-signing.pem")) {
        static_cast<void>(std::fprintf(stderr, "signature_benchmark: needs a development build\n"));
        return 1;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::filesystem::path folder = MakeFolder();
    const std::string payload = folder / "payload.bin";
    const std::string signedFile = folder / "signed.bin";
    const std::string der = folder / "signature.der";
    std::printf("%-9s %-28s %9s %10s %15s\n", "size", "verifier", "seconds", "MiB/s",
                "peak RSS MiB");
    bool allOk = !folder.empty();
    for (size_t size : sizes) {
        WritePayload(payload, size);
        allOk = allOk &&
                Measure({kSigner, "--key", kCertificates + "/code-signing.key", "--cert",
                         kCertificates + "/code-signing.pem", payload, signedFile})
                    .ok &&
                ExtractSignature(signedFile, der);
        std::vector<Run> ours;
        std::vector<Run> bare;
        std::vector<Run> theirs;
        for (int round = 0; round < rounds; ++round) {
            ours.push_back(Measure({kSigner, "--verify", signedFile}));
            bare.push_back(Measure({self, "--verify", signedFile}));
            theirs.push_back(
                Measure({kOpenssl, "cms", "-verify", "-binary", "-purpose", "any", "-inform", "DER",
                         "-in", der, "-content", payload, "-CAfile",
                         kCertificates + "/code-signing-root.pem", "-out", "/dev/null"}));
        }
        const Run best[] = {Best(ours), Best(bare), Best(theirs)};
        const char* verifiers[] = {"quarnel-sign --verify", "VerifyInstallerSignature",
                                   "openssl cms -verify"};
        const std::string label = std::to_string(size) + " MiB";
        for (int i = 0; i < 3; ++i) {
            allOk = allOk && best[i].ok;
            std::printf("%-9s %-28s %9.3f %10.1f %15.1f\n", label.c_str(), verifiers[i],
                        best[i].seconds, static_cast<double>(size) / best[i].seconds,
                        static_cast<double>(best[i].peakRssKiB) / 1024.0);
        }
        std::printf("%-9s time ratio to openssl: quarnel-sign %.3f, bare check %.3f\n",
                    label.c_str(), best[0].seconds / best[2].seconds,
                    best[1].seconds / best[2].seconds);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return allOk ? 0 : 1;
}
