/*
 * Exercises the installer download worker against a dev service child process that is started once
 * per suite and whose catalog entries each inject one server fault. The Download helper runs a
 * download the way the dialog does: it fills a DownloadState, builds a job with MakeDownloadJob
 * and runs DownloadInstaller on the state's worker thread. It then waits for the SetDownloadStatus
 * message, whose wParam is the result, joins with StopWorker and collects the messages still
 * queued as progress. Each test gets a fresh TemporaryFolder as its target, while the service and
 * the one-MiB installer content are shared by the whole suite. The last test calls
 * ReportDownloadProgress directly, with no network.
 */
#include "service/InstallerDownload.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "DevServiceProcess.h"
#include "text/Conversion.h"

namespace quarnel {
namespace {

using testing::DevServiceProcess;
using testing::MessageQueue;
using testing::TemporaryFolder;

// Entry n serves its installer at /installers/n/<file>.
constexpr const char* kCatalog = R"(
[entry]
language = plain
platform = p
name = N
installer = setup.exe

[entry]
language = no-length
platform = p
name = N
installer = setup.exe
download-fault = no-length

[entry]
language = throttled
platform = p
name = N
installer = setup.exe
download-fault = throttle 65536
)"
                                 R"(
[entry]
language = page404
platform = p
name = N
installer = setup.exe
download-fault = status 404 <html><body>Not Found</body></html>

[entry]
language = redirect
platform = p
name = N
installer = setup.exe
download-fault = redirect https://127.0.0.1:1/elsewhere/setup.exe

[entry]
language = cut
platform = p
name = N
installer = setup.exe
download-fault = cut 1000

[entry]
language = small
platform = p
name = N
installer = small.exe
)";

// Large enough that the throttled entry is still transferring when the cancel test stops it, so
// the partial file comes out strictly smaller than this.
constexpr size_t kInstallerSize = size_t{1024} * 1024;

// result is the wParam of the SetDownloadStatus message, path is installerPath read after the join
// (the worker may have switched to a numbered name), and progress is whatever was still queued
// after the status message was taken.
struct Outcome {
    int32_t result;
    WideString path;
    std::vector<MessageQueue::Message> progress;
};

class InstallerDownloadTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        installer_ = std::string(kInstallerSize, '\0');
        // Every byte depends on its position, so a block written twice, skipped or out of place
        // makes the file differ from installer_ in the content comparisons.
        for (size_t i = 0; i < installer_.size(); ++i) {
            installer_[i] = static_cast<char>((i * 7919) >> 5);
        }
        service_ = std::make_unique<DevServiceProcess>(
            kCatalog, std::vector<std::pair<std::string, std::string>>{
                          {"setup.exe", installer_}, {"small.exe", std::string(100, 'x')}});
        // A service that did not start shows as an empty base address, which IsRunning reports as
        // false.
        ASSERT_TRUE(service_->IsRunning());
    }
    static void TearDownTestSuite() { service_.reset(); }

    // Entries are numbered from 1 in catalog order: 1 plain, 2 no length, 3 throttled, 4 status
    // 404, 5 redirect, 6 cut after 1000 bytes, and 7 the 100-byte small.exe.
    static std::u16string Url(int entry, const char* file = "setup.exe") {
        return service_->Base16() + u"/installers/" +
               Utf8ToWide(std::to_string(entry) + "/" + file);
    }
    std::u16string Target(const char* name = "setup.exe") const {
        return Utf8ToWide((folder_.Path() / name).string());
    }

    // Downloads as the dialog does: prepares the state, starts the worker, waits for the end.
    static Outcome Download(const std::u16string& url, const std::u16string& target) {
        DownloadState state;
        state.installerPath = target;
        state.startTime = std::time(nullptr);
        MessageQueue queue;
        // The job refers to state (its state field is a pointer, as the last test shows), so the
        // worker must be joined by StopWorker before state and job leave this scope.
        DownloadJob job = MakeDownloadJob(state, url, queue);
        state.worker = std::thread(DownloadInstaller, &job);
        MessageQueue::Message done{};
        // Once this message is taken out of the queue, All below returns only what else the worker
        // posted, which the tests treat as the progress updates.
        EXPECT_TRUE(queue.Take(WorkerMessage::SetDownloadStatus, done));
        // Joins the worker; installerPath is read only after this because the worker may change it
        // to a numbered name.
        StopWorker(state);
        return {static_cast<int32_t>(done.wParam), state.installerPath, queue.All()};
    }

    static inline std::string installer_;
    static inline std::unique_ptr<DevServiceProcess> service_;
    TemporaryFolder folder_;
};

TEST_F(InstallerDownloadTest, WritesTheFileAndReportsRisingProgress) {
    const Outcome outcome = Download(Url(1), Target());
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.path, Target());
    EXPECT_EQ(testing::ReadFile(folder_.Path() / "setup.exe"), installer_);
    ASSERT_FALSE(outcome.progress.empty());
    intptr_t previous = 0;
    for (const auto& message : outcome.progress) {
        EXPECT_EQ(message.id, WorkerMessage::SetPosOnProgressBar);
        // The percentage in wParam must never fall, and the speed in lParam is never negative.
        EXPECT_GE(message.wParam, previous);
        EXPECT_GE(message.lParam, 0);
        previous = message.wParam;
    }
    // The final update must reach 100, meaning the whole length announced by the server was
    // received.
    EXPECT_EQ(previous, 100);
}

TEST_F(InstallerDownloadTest, OverwritesAnExistingFile) {
    // An existing plain file does not block the name: the download writes over setup.exe rather
    // than moving on to setup(1).exe.
    std::ofstream(folder_.Path() / "setup.exe") << "old content";
    EXPECT_EQ(Download(Url(7, "small.exe"), Target()).result, 0);
    EXPECT_EQ(testing::ReadFile(folder_.Path() / "setup.exe"), std::string(100, 'x'));
}

TEST_F(InstallerDownloadTest, WithoutLengthNoProgressIsPostedAndTheDownloadSucceeds) {
    const Outcome outcome = Download(Url(2), Target());
    EXPECT_EQ(outcome.result, 0);
    // Without a length from the server no percentage can be computed, so no progress message is
    // posted at all, yet the file is complete.
    EXPECT_TRUE(outcome.progress.empty());
    EXPECT_EQ(testing::ReadFile(folder_.Path() / "setup.exe"), installer_);
}

TEST_F(InstallerDownloadTest, TargetThatDoesNotOpenGetsTheNextNumberedName) {
    // A folder under the target name makes opening the file fail, and that failure is what drives
    // the numbered names; a plain file would simply be overwritten.
    std::filesystem::create_directory(folder_.Path() / "setup.exe");
    EXPECT_EQ(Download(Url(7, "small.exe"), Target()).path, Target("setup(1).exe"));
    // With setup(1).exe turned into a folder and setup(2).exe also a folder, the next name that
    // opens is setup(3).exe, which shows that numbering skips every name that fails to open, not
    // just the first.
    std::filesystem::create_directory(folder_.Path() / "setup(2).exe");
    std::filesystem::remove(folder_.Path() / "setup(1).exe");
    std::filesystem::create_directory(folder_.Path() / "setup(1).exe");
    const Outcome outcome = Download(Url(7, "small.exe"), Target());
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.path, Target("setup(3).exe"));
    EXPECT_EQ(testing::ReadFile(folder_.Path() / "setup(3).exe"), std::string(100, 'x'));
}

TEST_F(InstallerDownloadTest, NoOpenableNameReportsThePlannedPathAndMinusOne) {
    std::filesystem::create_directory(folder_.Path() / "setup.exe");
    // The plain name and setup(1).exe through setup(99).exe all fail to open, so no candidate name
    // is left.
    for (int n = 1; n <= 99; ++n) {
        std::filesystem::create_directory(folder_.Path() /
                                          ("setup(" + std::to_string(n) + ").exe"));
    }
    Outcome outcome = Download(Url(1), Target());
    // The path reported is the planned one, not the last numbered name that was tried.
    EXPECT_EQ(outcome.result, kDownloadNotStarted);
    EXPECT_EQ(outcome.path, Target());

    // A URL without a file name plans the folder itself: no name is tried.
    const std::u16string folder = Utf8ToWide(folder_.Path().string() + "/");
    outcome = Download(service_->Base16() + u"/installers/", folder);
    EXPECT_EQ(outcome.result, kDownloadNotStarted);
    EXPECT_EQ(outcome.path, folder);
}

TEST_F(InstallerDownloadTest, CancelEndsWith42AndKeepsThePartialFile) {
    DownloadState state;
    state.installerPath = Target();
    MessageQueue queue;
    // Entry 3 is throttled, so the transfer is still under way when StopWorker is called.
    DownloadJob job = MakeDownloadJob(state, Url(3), queue);
    state.worker = std::thread(DownloadInstaller, &job);
    MessageQueue::Message message{};
    do {  // until some of the body is in the file
        ASSERT_TRUE(queue.Take(WorkerMessage::SetPosOnProgressBar, message));
    } while (message.wParam == 0);
    StopWorker(state);
    // StopWorker has already joined the worker, so its final status is queued by now and a wait of
    // 0 seconds is enough.
    ASSERT_TRUE(queue.Take(WorkerMessage::SetDownloadStatus, message, 0));
    EXPECT_EQ(message.wParam, CURLE_ABORTED_BY_CALLBACK);
    // abortRequested is set by the stop, and the progress callback turns it into
    // CURLE_ABORTED_BY_CALLBACK, as the last test shows with its -1 return.
    EXPECT_EQ(state.abortRequested, 1);
    // The partial file stays on disk: more than nothing, less than the full MiB.
    const auto size = std::filesystem::file_size(folder_.Path() / "setup.exe");
    EXPECT_GT(size, 0u);
    EXPECT_LT(size, kInstallerSize);
}

TEST_F(InstallerDownloadTest, ServerFaultsGiveTheirResults) {
    // Base() starts with https, so dropping its first five characters and putting http in front
    // gives a plain-HTTP address on the same port.
    const std::string plainHttp = "http" + service_->Base().substr(5) + "/installers/1/setup.exe";
    const struct {
        const char* what;
        std::u16string url;
        int32_t result;
        size_t bytesWritten;
    } cases[] = {
        {"error page is not an installer", Url(4), CURLE_HTTP_RETURNED_ERROR, 0},
        {"redirect is not followed", Url(5), CURLE_HTTP_RETURNED_ERROR, 0},
        {"body cut short", Url(6), CURLE_PARTIAL_FILE, 1000},
        {"plain http", Utf8ToWide(plainHttp), CURLE_UNSUPPORTED_PROTOCOL, 0},
        {"file address", u"file:///etc/hostname", CURLE_UNSUPPORTED_PROTOCOL, 0},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Download(c.url, Target());
        EXPECT_EQ(outcome.result, c.result) << c.what;
        // Every case writes to the same target, so a size of 0 right after the 1000-byte cut case
        // shows that the file is truncated on each open and that error bodies such as the 404 page
        // are never written.
        EXPECT_EQ(std::filesystem::file_size(folder_.Path() / "setup.exe"), c.bytesWritten)
            << c.what;
    }
}

TEST_F(InstallerDownloadTest, UntrustedCertificateFailsTheDownload) {
    // A second service whose certificate comes from a CA the build does not trust; it ends when
    // this test returns.
    DevServiceProcess untrusted(kCatalog, {{"setup.exe", "x"}}, true);
    ASSERT_TRUE(untrusted.IsRunning());
    const Outcome outcome = Download(untrusted.Base16() + u"/installers/1/setup.exe", Target());
    EXPECT_EQ(outcome.result, CURLE_PEER_FAILED_VERIFICATION);
}

TEST_F(InstallerDownloadTest, FullDiskIsAWriteErrorForLargeAndSmallFiles) {
    // /dev/full opens but fails every write, so both the one-MiB and the 100-byte installer must
    // end in CURLE_WRITE_ERROR.
    EXPECT_EQ(Download(Url(1), u"/dev/full").result, CURLE_WRITE_ERROR);
    EXPECT_EQ(Download(Url(7, "small.exe"), u"/dev/full").result, CURLE_WRITE_ERROR);
}

TEST(DownloadProgressTest, PercentageAndAverageSpeed) {
    DownloadState state;
    std::vector<std::pair<int32_t, int32_t>> reported;
    DownloadJob job;
    job.state = &state;
    job.onProgress = [&](int32_t percent, int32_t speed) { reported.emplace_back(percent, speed); };
    job.transferStart = std::time(nullptr) - 10;
    // Ten seconds elapsed with 512000 of 1024000 bytes: 50 percent, and 512000 / 10 / 1024 = 50 as
    // the speed value.
    EXPECT_EQ(ReportDownloadProgress(&job, 1024000, 512000, 0, 0), 0);
    EXPECT_EQ(ReportDownloadProgress(&job, 0, 512000, 0, 0), 0);  // no length: nothing reported
    job.transferStart = std::time(nullptr) + 5;                   // no elapsed second: speed 0
    // One byte of three truncates to 33 percent.
    EXPECT_EQ(ReportDownloadProgress(&job, 3, 1, 0, 0), 0);
    state.abortRequested = 1;
    // With abortRequested set, the callback returns -1, which stops the transfer, and reports
    // nothing; so only two pairs are expected.
    EXPECT_EQ(ReportDownloadProgress(&job, 1024000, 512000, 0, 0), -1);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{50, 50}, {33, 0}};
    EXPECT_EQ(reported, expected);
}

}  // namespace
}  // namespace quarnel
