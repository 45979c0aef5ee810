#pragma once

#include <curl/curl.h>

namespace quarnel {

// What every HTTPS transfer of the program adds after its own options: libcurl may speak only
// https (an address from the service must not make the program read files or speak other
// protocols) and only HTTP/1.1, the service's protocol (no HTTP/2 offered by ALPN); the server's
// certificate and host name are verified (libcurl's defaults) against the build's CA certificates
// (TlsCaCertificates) when they are set, else against the system's store. Called on the
// transferring thread.
void RestrictToVerifiedHttps(CURL* handle);

// The same with `caCertificates` (PEM text, copied) in place of the build's: when it is not empty
// it is the only trust store (no CA file, no CA folder, no native store); empty means the
// system's store.
void RestrictToVerifiedHttps(CURL* handle, const char* caCertificates);

}  // namespace quarnel
