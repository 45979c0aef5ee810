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

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "BenchmarkSupport.h"
#include "platform/InstallerSignature.h"

namespace {

using quarnel::bench::Best;
using quarnel::bench::Measure;
using quarnel::bench::Run;

const std::string kSigner = QUARNEL_SIGN_EXECUTABLE;
const std::string kOpenssl = QUARNEL_OPENSSL_EXECUTABLE;
const std::string kCertificates = QUARNEL_DEV_CERTIFICATE_DIR;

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
    const quarnel::bench::Options options(argc, argv);
    const int rounds = options.Rounds();
    const std::vector<size_t> sizes = options.SizesMiB();
    if (!std::filesystem::exists(kCertificates + "/code-signing.pem")) {
        static_cast<void>(std::fprintf(stderr, "signature_benchmark: needs a development build\n"));
        return 1;
    }
    const std::string self = quarnel::bench::SelfPath();
    const std::filesystem::path folder = MakeFolder();
    const std::string payload = folder / "payload.bin";
    const std::string signedFile = folder / "signed.bin";
    const std::string der = folder / "signature.der";
    std::printf("%-9s %-28s %9s %10s %15s\n", "size", "verifier", "seconds", "MiB/s",
                "peak RSS MiB");
    bool allOk = !folder.empty();
    for (size_t size : sizes) {
        quarnel::bench::WritePseudoRandomFile(payload, size);
        allOk = allOk &&
                Measure({kSigner, "--key", kCertificates + "/code-signing.key", "--cert",
                         kCertificates + "/code-signing.pem", payload, signedFile})
                    .ok &&
                quarnel::bench::ExtractSignature(signedFile, der);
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
