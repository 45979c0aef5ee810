#pragma once

#include <string>

#include "TimestampToken.h"

namespace quarnel::sign {

struct SigningRequest {
    std::string keyPath;           // PEM private key of the signing certificate
    std::string certificatePath;   // PEM signing certificate (code-signing usage)
    std::string chainPath;         // PEM intermediates to put into the signature; empty: none
    std::string inputPath;         // the installer to sign
    std::string outputPath;        // where the signed installer goes; may be inputPath
    TimestampTransport timestamp;  // reaches an RFC 3161 authority; empty: no timestamp
};

// Writes the signed layout of the input to the output:
//   payload ‖ DER CMS SignedData ‖ 4-byte big-endian DER length ‖ "~Quarnel signature appended~\n"
// The signature is a detached CMS (binary, SHA-256, no S/MIME capabilities) over the payload,
// carrying the signing certificate and the chain, with a timestamp token over its signature value
// when a transport is given. An input that is already signed is signed again over its payload: its
// old signature is replaced, never wrapped. The payload is streamed (memory does not grow with
// it). The output is written beside its final name and renamed over it at the end, with the
// input's permission bits; on any failure nothing is written and `error` says what failed (key or
// certificate unreadable, key not matching the certificate, input unreadable or ending in a
// damaged trailer, timestamp refused, output folder not writable). One call per thread.
bool SignInstaller(const SigningRequest& request, std::string& error);

}  // namespace quarnel::sign
