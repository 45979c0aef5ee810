#include "service/Transfer.h"

#include "settings/BuildSettings.h"

namespace quarnel {

void RestrictToVerifiedHttps(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    if (TlsCaFile[0] != '\0') {
        curl_easy_setopt(handle, CURLOPT_CAINFO, TlsCaFile);
    }
}

}  // namespace quarnel
