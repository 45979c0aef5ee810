#pragma once

#include <openssl/x509.h>

namespace quarnel {

// The digests an installer signature and its timestamp may use: SHA-256, SHA-384, SHA-512 and
// SHA3-256/384/512. MD5, SHA-1 and anything unknown are refused. Stateless; any thread.
bool IsAcceptedDigest(const X509_ALGOR* algorithm);

}  // namespace quarnel
