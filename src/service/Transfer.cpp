/*
 * Applies the https-only, HTTP/1.1 and trust-store options to a libcurl handle. The one-argument
 * form uses the build's TlsCaCertificates.
 */
#include "service/Transfer.h"

#include <cstring>

#include "settings/BuildSettings.h"

namespace quarnel {

void RestrictToVerifiedHttps(CURL* handle) {
    RestrictToVerifiedHttps(handle, TlsCaCertificates);
}

void RestrictToVerifiedHttps(CURL* handle, const char* caCertificates) {
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // An empty text leaves libcurl's default CA settings in place.
    if (caCertificates[0] == '\0') {
        return;
    }
    // CURL_BLOB_COPY makes libcurl keep its own copy, so this stack struct may go out of scope
    // after the call.
    curl_blob certificates{const_cast<char*>(caCertificates), std::strlen(caCertificates),
                           CURL_BLOB_COPY};
    curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &certificates);
    // Clearing the CA file and CA folder leaves the blob as the only trust source.
    curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, 0L);  // no native CA store
}

}  // namespace quarnel
