/*
 * Runs a whole session against a dev service to check the report upload end to end. The details
 * request supplies the report and download addresses, the download feeds its last percentage and
 * speed into the report, and Send posts the document. For each upload the service writes the
 * decrypted document as <sessionId>.xml and adds a line to uploads.log in its reports folder,
 * which LogLines reads back. The second test checks that a certificate failure and a closed port
 * both make Send return false.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <sstream>

#include "DevServiceProcess.h"
#include "service/InstallerDownload.h"
#include "service/ProductRequest.h"
#include "service/StatusReport.h"
#include "text/Conversion.h"

namespace quarnel {
namespace {

using testing::DevServiceProcess;
using testing::MessageQueue;

constexpr const char* kCatalog = R"(
[entry]
product = AB
edition = C
language = en
platform = win32
name = Tools & More
installer = setup.exe
)";

std::vector<std::string> LogLines(const DevServiceProcess& service) {
    std::istringstream log(testing::ReadFile(service.Reports() / "uploads.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A whole session as the dialog runs it: request, download, an installer that ended with 7, and
// the report, sent twice.
TEST(StatusReportUploadTest, ServiceDecryptsTheUploadedDocumentOnEachSend) {
    DevServiceProcess service(kCatalog, {{"setup.exe", std::string(300000, 'i')}});
    ASSERT_TRUE(service.IsRunning());
    testing::TemporaryFolder downloads;
    MessageQueue queue;
    MessageQueue::Message message{};

    StatusReport report;
    report.BuildSessionData();
    ProductDetails details;
    details.productAndEdition = u"AB::C";
    details.language = u"en";
    details.platform = u"WIN32";
    ProductRequest request = MakeProductRequest(details, queue);
    request.serviceBaseAddress = service.Base16();
    details.worker = std::thread(RequestProductDetails, &request);
    ASSERT_TRUE(queue.Take(WorkerMessage::InitializeProductDetails, message));
    // wParam 1 means details were received, so reportUrl and downloadUrl are filled in for the
    // steps below.
    ASSERT_EQ(message.wParam, 1);
    report.reportUrl = details.reportUrl;
    report.BuildProductData(details);

    DownloadState download;
    download.startTime = std::time(nullptr);
    download.installerPath = Utf8ToWide((downloads.Path() / "setup.exe").string());
    DownloadJob job = MakeDownloadJob(download, details.downloadUrl, queue);
    download.worker = std::thread(DownloadInstaller, &job);
    ASSERT_TRUE(queue.Take(WorkerMessage::SetDownloadStatus, message));
    // The status message has already come, so the progress messages are all queued and can be
    // drained with a wait of 0. The loop keeps the last percent and the last positive speed.
    while (queue.Take(WorkerMessage::SetPosOnProgressBar, message, 0)) {
        download.lastPercent = static_cast<int32_t>(message.wParam);
        download.lastSpeed =
            message.lParam > 0 ? static_cast<int32_t>(message.lParam) : download.lastSpeed;
    }
    // completed is passed as true because the download has ended by this point.
    report.BuildDownload(download.startTime, download.lastPercent, download.lastSpeed,
                         download.abortRequested != 0, true);
    report.BuildInstall(std::time(nullptr), false, 7);

    ASSERT_TRUE(report.Send());
    const std::string sessionId = WideToNarrow(report.sessionId, kUtf8);
    // The stored file must equal the document converted with WideToAnsi, byte for byte.
    EXPECT_EQ(testing::ReadFile(service.Reports() / (sessionId + ".xml")),
              WideToAnsi(report.Document()));
    ASSERT_TRUE(report.Send());
    const std::vector<std::string> uploads = LogLines(service);
    ASSERT_EQ(uploads.size(), 2u);
    // Each log line begins with the 36-character session id and a space, 37 characters in all.
    EXPECT_EQ(uploads[0].substr(0, 37), sessionId + " ");
    EXPECT_EQ(uploads[1].substr(0, 37), sessionId + " ");
    EXPECT_NE(uploads[0], uploads[1]) << "each send wraps the key afresh";
}

TEST(StatusReportUploadTest, UnreachableOrUntrustedServiceCountsAsNotSent) {
    DevServiceProcess untrusted(kCatalog, {{"setup.exe", "x"}}, true);
    ASSERT_TRUE(untrusted.IsRunning());
    StatusReport report;
    report.reportUrl = untrusted.Base16() + u"/api/v1/installer/report";
    EXPECT_FALSE(report.Send());
    report.reportUrl = Utf8ToWide("https://127.0.0.1:" + std::to_string(testing::UnusedPort()) +
                                  "/api/v1/installer/report");
    EXPECT_FALSE(report.Send());
    // The untrusted service received no upload, so its log yields no lines.
    EXPECT_TRUE(LogLines(untrusted).empty());
}

}  // namespace
}  // namespace quarnel
