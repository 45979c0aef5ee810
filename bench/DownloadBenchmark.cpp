// Installer download against `curl -o`: both fetch the same file from the development service on
// loopback HTTPS, one after the other, several rounds each; the best round counts. Prints each
// one's throughput and peak resident memory, and the throughput ratio. Our peak memory must not
// grow with the file size, so the files are 100 MiB and 1 GiB (made in a temporary folder at run
// time and deleted afterwards).
//
//   download_benchmark [--rounds N] [--sizes-mib 100,1024]
//   download_benchmark --download URL TARGET      (one download, used by the benchmark itself)

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchmarkSupport.h"
#include "DevServiceProcess.h"
#include "service/InstallerDownload.h"
#include "text/Conversion.h"

namespace {

using quarnel::bench::Best;
using quarnel::bench::Measure;
using quarnel::bench::Run;
using quarnel::testing::DevServiceProcess;

// The downloads' own output is left on ours; only their standard error is discarded.
constexpr quarnel::bench::Streams kErrorDiscarded{quarnel::bench::kInherit,
                                                  quarnel::bench::kDiscard};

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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--download") == 0) {
        return DownloadOnce(argv[2], argv[3]);
    }
    const quarnel::bench::Options options(argc, argv);
    const int rounds = options.Rounds();
    const std::vector<size_t> sizes = options.SizesMiB();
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
    const std::string self = quarnel::bench::SelfPath();
    const std::string target = (service.Folder() / "downloaded.bin").string();
    std::printf("%-9s %-20s %9s %10s %15s\n", "size", "client", "seconds", "MiB/s", "peak RSS MiB");
    bool allOk = true;
    for (size_t index = 0; index < sizes.size(); ++index) {
        const std::string name = "installer-" + std::to_string(sizes[index]) + ".bin";
        quarnel::bench::WritePseudoRandomFile((service.Folder() / "installers" / name).string(),
                                              sizes[index]);
        const std::string url =
            service.Base() + "/installers/" + std::to_string(index + 1) + "/" + name;
        std::vector<Run> ours;
        std::vector<Run> theirs;
        for (int round = 0; round < rounds; ++round) {
            ours.push_back(Measure({self, "--download", url, target}, kErrorDiscarded));
            std::filesystem::remove(target);
            theirs.push_back(Measure(
                {"/usr/bin/curl", "-sS", "--cacert",
                 std::string(QUARNEL_DEV_CERTIFICATE_DIR) + "/dev-ca.pem", "-o", target, url},
                kErrorDiscarded));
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
