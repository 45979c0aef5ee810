#pragma once

#include <openssl/cms.h>
#include <openssl/x509_vfy.h>

#include <cstdint>
#include <ctime>

namespace quarnel {

// What the RFC 3161 timestamp token of a CMS signer says, if it carries one.
struct SignerTimestamp {
    // 0, or kTrustTimeStamp (InstallerSignature.h) when a token is present but not valid.
    uint32_t code = 0;
    // True when the signer carries a valid token; `time` is then its generation time.
    bool valid = false;
    time_t time = 0;
};

// Checks the token in the unsigned attribute id-aa-timeStampToken (1.2.840.113549.1.9.16.2.14) of
// `signer`. No such attribute: code 0, not valid (the caller checks the chain now). Otherwise the
// token is valid when it is the attribute's one value, is a signed TSTInfo whose message imprint
// (SHA-256 or stronger) is the digest of the signer's signature value, whose signature verifies,
// whose TSA certificate chains (intermediates from the token) to a certificate of `anchors` now
// with the critical timeStamping usage only, and whose time is not in the future. Anything else,
// including a second token, gives kTrustTimeStamp.
//
// `anchors` is only read. Any thread may call this with objects it does not share.
SignerTimestamp CheckSignerTimestamp(CMS_SignerInfo* signer, X509_STORE* anchors);

}  // namespace quarnel
