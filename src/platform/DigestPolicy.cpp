/*
 * Reads the algorithm's object identifier and accepts only the SHA-2 and SHA3 digests listed in
 * the switch.
 */
#include "platform/DigestPolicy.h"

#include <openssl/objects.h>

namespace quarnel {

bool IsAcceptedDigest(const X509_ALGOR* algorithm) {
    if (algorithm == nullptr) {
        return false;
    }
    const ASN1_OBJECT* object = nullptr;
    X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
    // An identifier OpenSSL does not know maps to NID_undef and is refused.
    switch (OBJ_obj2nid(object)) {
        case NID_sha256:
        case NID_sha384:
        case NID_sha512:
        case NID_sha3_256:
        case NID_sha3_384:
        case NID_sha3_512:
            return true;
        default:
            return false;
    }
}

}  // namespace quarnel
