/*
 * Sends the report. Send encrypts the Document with the session cipher and adds the wrapped
 * session key to reportUrl as a query parameter. It then POSTs the encrypted text as text/plain
 * with a connect limit and a total time limit. DiscardResponse consumes the server's answer.
 */
#include <curl/curl.h>

#include <memory>
#include <string>

#include "crypto/SessionCipher.h"
#include "service/StatusReport.h"
#include "service/Transfer.h"
#include "text/Conversion.h"

namespace quarnel {
namespace {

// A server that accepts the connection and never answers must not keep the program alive.
constexpr long kConnectTimeoutSeconds = 15;
// The total limit covers the whole transfer, including connecting, so Send blocks for about a
// minute at most.
constexpr long kUploadTimeoutSeconds = 60;

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

bool StatusReport::Send() const {
    SessionCipher& cipher = SessionCipher::Instance();
    const WideString body = cipher.EncryptPayload(Document());
    if (reportUrl.IsEmpty()) {
        return false;
    }
    CURL* handle = curl_easy_init();
    if (handle == nullptr) {
        return false;
    }
    WideString query(u"?SessionKey=");
    query.Append(EscapeForQuery(cipher.WrapSessionKey()));
    const std::string url = WideToAnsi(reportUrl) + WideToAnsi(query);
    const std::string bodyBytes = WideToAnsi(body);
    // The header list is freed on every return after this point. It stays alive through
    // curl_easy_perform, which reads it.
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(
        curl_slist_append(nullptr, "Content-Type: text/plain"));
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // With an explicit size, libcurl does not measure the body with strlen. libcurl does not copy
    // POSTFIELDS, so bodyBytes must outlive curl_easy_perform, which it does.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(bodyBytes.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, bodyBytes.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, DiscardResponse);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, kUploadTimeoutSeconds);
    RestrictToVerifiedHttps(handle);
    const CURLcode result = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    return result == CURLE_OK;
}

size_t DiscardResponse(char* data, size_t size, size_t count, void*) {
    const WideString answer = Utf8ToWide(reinterpret_cast<const uint8_t*>(data), size * count);
    static_cast<void>(answer);
    // Reporting every byte as handled lets the upload finish; any other count would end it with a
    // write error.
    return size * count;
}

}  // namespace quarnel
