#pragma once

#include <curl/curl.h>

namespace quarnel {

// What every HTTPS transfer of the program adds after its own options: libcurl may speak only
// https (an address from the service must not make the program read files or speak other
// protocols), the server's certificate and host name are verified (libcurl's defaults), and the
// build's CA file is the trust store when one is set. Called on the transferring thread.
void RestrictToVerifiedHttps(CURL* handle);

}  // namespace quarnel
