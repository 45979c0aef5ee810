#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "service/StopWorker.h"
#include "service/WorkerMessages.h"
#include "text/WideString.h"

namespace quarnel {

// The product information request: a worker thread asks the installer-information service which
// installer belongs to the stamped product, edition, language and platform, and fills the
// dialog's ProductDetails with the four lines of the encrypted answer.
//
// The dialog fills the three codes, then starts the worker with
// `details.worker = std::thread(RequestProductDetails, &request)` (only when all three codes are
// set) and reads the results after InitializeProductDetails arrives or after StopWorker. The
// request installs the process's session key (SessionCipher), which the status report uses later.

// The dialog's record of the request.
struct ProductDetails {
    std::atomic<uint8_t> abortRequested{0};  // written by the dialog only
    std::atomic<uint8_t> finished{0};        // written by the worker only, as its last action
    int32_t resultCode = -2;       // -2 before a transfer, -1 stopped, else libcurl's result
    uint8_t detailsReceived = 0;   // 1 once an answer with four lines was read
    WideString productAndEdition;  // "<product code>::<edition code>"
    WideString platform;           // lower-cased in place by the request
    WideString language;
    WideString uiName;         // answer line 1: the product's display name
    WideString downloadUrl;    // answer line 2: the installer's URL
    WideString resultPageUrl;  // answer line 3: the closing page's base address; empty: no page
    WideString reportUrl;      // answer line 4: the status report's address; empty: no report
    std::thread worker;

    ProductDetails() = default;
    ProductDetails(const ProductDetails&) = delete;
    ProductDetails& operator=(const ProductDetails&) = delete;
    ~ProductDetails() { StopWorker(*this); }
};

// The worker's parameter; it must outlive the worker.
struct ProductRequest {
    ProductDetails* details = nullptr;
    // Called once on the worker after the transfer, with detailsReceived.
    std::function<void(bool detailsReceived)> onFinished;
    // Scheme, host and port of the service: the build setting unless a caller chooses another.
    WideString serviceBaseAddress;
    // The answer's body as it arrives; parsed once the transfer has ended.
    std::string answer;

    ProductRequest();
};

inline constexpr int32_t kRequestNotPerformed = -2;
inline constexpr int32_t kRequestStopped = -1;
// The longest answer taken; a longer one fails like one that does not decrypt.
inline constexpr size_t kMaxAnswerBytes = size_t{64} * 1024;

// A request whose callback posts InitializeProductDetails (wParam detailsReceived) to `sink`.
ProductRequest MakeProductRequest(ProductDetails& details, MessageSink& sink);

// The thread procedure; returns 0. Once the transfer has ended without error, a body that does not
// decrypt to at least four lines fails with CURLE_WRITE_ERROR (the lines it has are kept); an
// empty body leaves resultCode 0 with no details.
uint32_t RequestProductDetails(ProductRequest* request);

// libcurl's write callback with the ProductRequest as its data: adds the delivered bytes to
// `answer`, however the body is cut into deliveries. Ends the transfer (write error) on a stop
// request (resultCode -1) and when the answer would grow beyond kMaxAnswerBytes.
size_t ReceiveProductDetails(char* data, size_t size, size_t count, void* request);

// libcurl's transfer-information callback with the ProductRequest as its data: ends the transfer
// within about a second of abortRequested, even while the server sends nothing.
int WatchProductRequest(void* request, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

}  // namespace quarnel
