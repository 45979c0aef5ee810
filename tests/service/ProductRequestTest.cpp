/*
 * Tests the product-details request against a dev service whose catalog holds one entry per kind
 * of answer, chosen by the language code sent. Run starts RequestProductDetails on the details'
 * worker with a given base address and waits for the single InitializeProductDetails message. It
 * then joins with StopWorker and returns the result code, the detailsReceived flag and the
 * message's wParam. Rejected answers of every kind come back as CURLE_WRITE_ERROR with nothing
 * filled in. Connection and certificate failures give their own libcurl codes, and a stop while
 * the server is silent gives kRequestStopped.
 */
#include "service/ProductRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "DevServiceProcess.h"

namespace quarnel {
namespace {

using testing::DevServiceProcess;
using testing::MessageQueue;

// One entry per answer the service can give; the language code selects it.
constexpr const char* kCatalog = R"(
[entry]
product = AB
edition = C
language = en
platform = win32
name = Tools & More
installer = setup.exe
)"
                                 R"(
[entry]
product = AB
edition = C
language = empty
platform = win32
name = N
installer = setup.exe
answer = empty

[entry]
product = AB
edition = C
language = plain
platform = win32
name = N
installer = setup.exe
answer = plain

[entry]
product = AB
edition = C
language = short
platform = win32
name = Three Lines
installer = setup.exe
answer = short
)"
                                 R"(
[entry]
product = AB
edition = C
language = trailing
platform = win32
name = Trailing
installer = setup.exe
answer = trailing

[entry]
product = AB
edition = C
language = split
platform = win32
name = In Two Chunks
installer = setup.exe
answer = split

[entry]
product = AB
edition = C
language = page404
platform = win32
name = N
installer = setup.exe
info-fault = status 404 <html><body>Not Found</body></html>

[entry]
product = AB
edition = C
language = silent
platform = win32
name = N
installer = setup.exe
info-fault = never
)"
                                 R"(
[entry]
product = AB
edition = C
language = delayed
platform = win32
name = N
installer = setup.exe
info-fault = delay 300

[entry]
language = nocodes
platform = win32
name = No Codes
installer = setup.exe

[entry]
product = A
edition = B::C
language = twoseps
platform = win32
name = Two Separators
installer = setup.exe
)";

// resultCode and detailsReceived are read from the details after the join; wParam is what the
// dialog would see in its message.
struct Outcome {
    int32_t resultCode;
    uint8_t detailsReceived;
    intptr_t wParam;
};

class ProductRequestTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // An answer whose Base64 text is about 67 KB: beyond the 64 KiB the request takes.
        const std::string oversized =
            "\n[entry]\nproduct = AB\nedition = C\nlanguage = big\n"
            "platform = win32\ninstaller = setup.exe\nname = " +
            std::string(50000, 'N') + "\n";
        // The oversized entry is appended after the others, so it is picked like them, by its
        // language code big.
        service_ = std::make_unique<DevServiceProcess>(
            kCatalog + oversized,
            std::vector<std::pair<std::string, std::string>>{{"setup.exe", "x"}});
        ASSERT_TRUE(service_->IsRunning());
    }
    static void TearDownTestSuite() { service_.reset(); }

    // Runs the request on its worker as the dialog does and waits for its message.
    static Outcome Run(ProductDetails& details, const std::u16string& base) {
        MessageQueue queue;
        ProductRequest request = MakeProductRequest(details, queue);
        // Set after MakeProductRequest, so a test can point the same request at another host or
        // port.
        request.serviceBaseAddress = base;
        details.worker = std::thread(RequestProductDetails, &request);
        MessageQueue::Message message{};
        EXPECT_TRUE(queue.Take(WorkerMessage::InitializeProductDetails, message));
        StopWorker(details);
        // Take already removed the expected message, so anything still in the queue would be a
        // second post.
        EXPECT_EQ(queue.All().size(), 0u) << "one message only";
        return {details.resultCode, details.detailsReceived, message.wParam};
    }

    static void Fill(ProductDetails& details, const char16_t* productAndEdition,
                     const char16_t* language, const char16_t* platform = u"WIN32") {
        details.productAndEdition = productAndEdition;
        details.language = language;
        details.platform = platform;
    }

    static inline std::unique_ptr<DevServiceProcess> service_;
};

TEST_F(ProductRequestTest, OutcomeOfEachAnswer) {
    struct Row {
        const char* what;
        const char16_t* productAndEdition;
        const char16_t* language;
        int32_t resultCode;
        uint8_t detailsReceived;
    };
    // A row passes only when wParam equals detailsReceived, so the dialog can learn success from
    // the message alone. An empty body gives 0 with nothing received, while malformed, unknown or
    // oversized answers give CURLE_WRITE_ERROR. ABC, which has no ::, is sent with empty codes and
    // matches the nocodes entry, and A::B::C splits at the first separator into A and B::C.
    const Row rows[] = {
        {"four lines", u"AB::C", u"en", 0, 1},
        {"empty body", u"AB::C", u"empty", 0, 0},
        {"late answer", u"AB::C", u"delayed", 0, 1},
        {"plain text does not decrypt", u"AB::C", u"plain", CURLE_WRITE_ERROR, 0},
        {"three lines", u"AB::C", u"short", CURLE_WRITE_ERROR, 0},
        {"error page", u"AB::C", u"page404", CURLE_WRITE_ERROR, 0},
        {"unknown product", u"ZZ::C", u"en", CURLE_WRITE_ERROR, 0},
        {"four lines in two chunks", u"AB::C", u"split", 0, 1},
        {"four lines, then bytes that spoil the answer", u"AB::C", u"trailing", CURLE_WRITE_ERROR,
         0},
        {"answer beyond 64 KiB", u"AB::C", u"big", CURLE_WRITE_ERROR, 0},
        {"no separator: empty codes", u"ABC", u"nocodes", 0, 1},
        {"two separators split at the first", u"A::B::C", u"twoseps", 0, 1},
    };
    for (const Row& row : rows) {
        ProductDetails details;
        Fill(details, row.productAndEdition, row.language);
        const Outcome outcome = Run(details, service_->Base16());
        EXPECT_EQ(outcome.resultCode, row.resultCode) << row.what;
        EXPECT_EQ(outcome.detailsReceived, row.detailsReceived) << row.what;
        EXPECT_EQ(outcome.wParam, row.detailsReceived) << row.what;
    }
}

TEST_F(ProductRequestTest, FourLinesFillTheDetailsAndThePlatformIsLowerCased) {
    ProductDetails details;
    Fill(details, u"AB::C", u"en", u"WIN32");
    // The outcome is not checked here; the fields below show what a valid four-line answer fills
    // in.
    Run(details, service_->Base16());
    const std::u16string base = service_->Base16();
    // Written back in lower case from the WIN32 that was sent.
    EXPECT_EQ(details.platform, u"win32");
    EXPECT_EQ(details.uiName, u"Tools & More");
    // The download address points at entry 1's installer, since the en entry is first in the
    // catalog.
    EXPECT_EQ(details.downloadUrl, base + u"/installers/1/setup.exe");
    EXPECT_EQ(details.resultPageUrl, base + u"/closing");
    EXPECT_EQ(details.reportUrl, base + u"/api/v1/installer/report");
}

// A rejected answer gives the session nothing: no display name for the report, no closing page.
TEST_F(ProductRequestTest, ShortAnswerIsRejectedWhole) {
    ProductDetails details;
    Fill(details, u"AB::C", u"short");
    Run(details, service_->Base16());
    EXPECT_TRUE(details.uiName.IsEmpty());
    EXPECT_TRUE(details.downloadUrl.IsEmpty());
    EXPECT_TRUE(details.resultPageUrl.IsEmpty());
    EXPECT_TRUE(details.reportUrl.IsEmpty());
}

TEST_F(ProductRequestTest, AnswerInTwoChunksIsReadWhole) {
    ProductDetails details;
    Fill(details, u"AB::C", u"split");
    // This entry's answer arrives in two chunks, and the request must gather both before decoding,
    // or the name and addresses would be missing.
    Run(details, service_->Base16());
    EXPECT_EQ(details.uiName, u"In Two Chunks");
    EXPECT_EQ(details.reportUrl, service_->Base16() + u"/api/v1/installer/report");
}

TEST_F(ProductRequestTest, ConnectionAndProtocolFailuresGiveLibcurlCodes) {
    // A port with no listener gives CURLE_COULDNT_CONNECT, and the service's own port over http
    // gives CURLE_UNSUPPORTED_PROTOCOL.
    const std::string port = std::to_string(testing::UnusedPort());
    const std::string plainHttp = "http" + service_->Base().substr(5);
    const std::pair<std::string, int32_t> cases[] = {
        {"https://127.0.0.1:" + port, CURLE_COULDNT_CONNECT},
        {plainHttp, CURLE_UNSUPPORTED_PROTOCOL},
    };
    for (const auto& [base, code] : cases) {
        ProductDetails details;
        Fill(details, u"AB::C", u"en");
        // Widens byte by byte, which is exact for these ASCII addresses.
        const Outcome outcome = Run(details, std::u16string(base.begin(), base.end()));
        EXPECT_EQ(outcome.resultCode, code) << base;
        // A failed request still posts its message, with wParam 0.
        EXPECT_EQ(outcome.wParam, 0) << base;
    }
}

TEST_F(ProductRequestTest, UntrustedCertificateFailsTheRequest) {
    DevServiceProcess untrusted(kCatalog, {{"setup.exe", "x"}}, true);
    ASSERT_TRUE(untrusted.IsRunning());
    ProductDetails details;
    Fill(details, u"AB::C", u"en");
    const Outcome outcome = Run(details, untrusted.Base16());
    EXPECT_EQ(outcome.resultCode, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(outcome.wParam, 0);
}

// The silent entry never answers; the half-second sleep lets the worker get into its wait for a
// response before the stop.
TEST_F(ProductRequestTest, StopWhileTheServerIsSilentEndsPromptly) {
    ProductDetails details;
    Fill(details, u"AB::C", u"silent");
    MessageQueue queue;
    ProductRequest request = MakeProductRequest(details, queue);
    request.serviceBaseAddress = service_->Base16();
    details.worker = std::thread(RequestProductDetails, &request);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto start = std::chrono::steady_clock::now();
    StopWorker(details);
    const auto waited = std::chrono::steady_clock::now() - start;
    // StopWorker must return within 5 seconds even though the server never answers.
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_FALSE(details.worker.joinable());
    // A stopped request reports kRequestStopped and still posts its message, which is already
    // queued when StopWorker returns, so a wait of 0 is enough.
    EXPECT_EQ(details.resultCode, kRequestStopped);
    MessageQueue::Message message{};
    ASSERT_TRUE(queue.Take(WorkerMessage::InitializeProductDetails, message, 0));
    EXPECT_EQ(message.wParam, 0);
}

}  // namespace
}  // namespace quarnel
