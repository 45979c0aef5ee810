// From "download finished" to the installer's end, for a trivial installer that exits at once:
// the installer worker (private copy, signature check of the copy, launch through its descriptor)
// against `openssl cms -verify` of the same payload followed by a plain exec of the file, in the
// same run, several rounds each, alternating; the best round counts. The installers, 100 MiB and
// 1 GiB, are signed at run time with a root made for the run and removed afterwards. Prints each
// one's time and peak resident memory, and the time ratio. Run as root (the launch is direct).
//
//   installer_launch_benchmark [--rounds N] [--sizes-mib 100,1024] [--folder DIR]
//   installer_launch_benchmark --launch FILE ROOT.pem     (one worker run, used by the benchmark)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchmarkSupport.h"
#include "support/TemporaryFolder.h"
#include "text/Conversion.h"
#include "wizard/InstallerWorkerOptions.h"
#include "wizard/SignedInstallers.h"

namespace {

using quarnel::bench::Best;
using quarnel::bench::Measure;
using quarnel::bench::Run;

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

// Both steps of the reference, one after the other.
Run Reference(const std::string& payload, const std::string& signature, const std::string& root) {
    const Run verify = Measure({"/usr/bin/openssl", "cms", "-verify", "-binary", "-inform", "DER",
                                "-in", signature, "-content", payload, "-CAfile", root, "-purpose",
                                "any", "-out", "/dev/null"});
    const Run exec = Measure({payload});
    return {verify.seconds + exec.seconds, std::max(verify.peakRssKiB, exec.peakRssKiB),
            verify.ok && exec.ok};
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--launch") == 0) {
        return LaunchOnce(argv[2], argv[3]);
    }
    const quarnel::bench::Options options(argc, argv);
    const int rounds = options.Rounds();
    const std::vector<size_t> sizes = options.SizesMiB();
    std::string folder = options.Text("--folder");
    quarnel::testing::TemporaryFolder scratch;
    if (folder.empty()) {
        folder = scratch.path();
    }
    quarnel::testing::SignedInstallers signing;
    if (!signing.ready()) {
        std::fprintf(stderr, "installer_launch_benchmark: cannot make the signing identities\n");
        return 1;
    }
    const std::string self = quarnel::bench::SelfPath();
    const std::string root = signing.TrustedRootPath();
    std::printf("%-9s %-40s %9s %15s\n", "size", "path", "seconds", "peak RSS MiB");
    bool allOk = true;
    for (size_t size : sizes) {
        const std::string payload = folder + "/payload.run";
        const std::string signature = folder + "/payload.der";
        const std::string installer = folder + "/setup.run";
        quarnel::bench::WriteTrivialInstaller(payload, size);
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
