/*
 * Sends a DER time-stamp query as an HTTP POST with libcurl and collects the reply body through
 * Collect into the caller's string. Collect stops the transfer once the reply would pass the size
 * cap. PostTimestampQuery accepts a result only when the transfer succeeded and the server
 * answered 200 with a timestamp-reply content type. Each call owns its easy handle and header list
 * through unique_ptr deleters, so every return path frees them.
 */
#include "HttpTimestampTransport.h"

#include <curl/curl.h>

#include <memory>

namespace quarnel::sign {
namespace {

// 1 MiB, that is 1,048,576 bytes.
constexpr size_t kMaximumReplySize = size_t{1} << 20;

struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct HeaderListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Write callback: for example, with 1,048,000 bytes already held, a 1,000-byte chunk would pass
// the cap, so it returns 0 and the transfer ends.
size_t Collect(char* data, size_t size, size_t count, void* target) {
    auto* reply = static_cast<std::string*>(target);
    const size_t bytes = size * count;
    if (reply->size() + bytes > kMaximumReplySize) {
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    reply->append(data, bytes);
    return bytes;
}

}  // namespace

bool PostTimestampQuery(const std::string& url, const std::string& caFile, const std::string& query,
                        std::string& reply, std::string& error) {
    // Starts empty so that the cap in Collect counts only this transfer's bytes.
    reply.clear();
    std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
    std::unique_ptr<curl_slist, HeaderListFree> headers(
        curl_slist_append(nullptr, "Content-Type: application/timestamp-query"));
    if (!easy || !headers) {
        error = "cannot start a transfer";
        return false;
    }
    char message[CURL_ERROR_SIZE] = "";
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // POSTFIELDS does not copy the data, so `query` must stay alive until curl_easy_perform
    // returns, which it does here.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, query.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(query.size()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 120L);
    // Without this, libcurl may use signals for its timeouts, which is unsuitable when several
    // threads call in.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, message);
    if (!caFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str());
    }
    const CURLcode result = curl_easy_perform(handle);
    long status = 0;
    char* type = nullptr;
    // Read even after a failed transfer; the status stays 0 when no response arrived.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type);
    if (result != CURLE_OK) {
        error = std::string("time-stamping authority ") + url + ": " +
                (message[0] != '\0' ? message : curl_easy_strerror(result));
        return false;
    }
    // The prefix test still accepts a type that carries parameters after the media type.
    if (status != 200 || type == nullptr ||
        std::string(type).rfind("application/timestamp-reply", 0) != 0) {
        error = "time-stamping authority " + url + " answered HTTP " + std::to_string(status) +
                " with " + (type != nullptr ? type : "no content type");
        return false;
    }
    return true;
}

}  // namespace quarnel::sign
