#pragma once

#include <openssl/cms.h>

#include <functional>
#include <string>

namespace quarnel::sign {

// Sends an RFC 3161 time-stamp query (DER, application/timestamp-query) to a time-stamping
// authority and gives back its reply (DER, application/timestamp-reply). False with `error` set
// when no reply came.
using TimestampTransport =
    std::function<bool(const std::string& query, std::string& reply, std::string& error)>;

// Asks the authority behind `transport` for a token over the signature value of `signer`
// (SHA-256 imprint, a random nonce, the TSA's certificate requested) and stores the token in the
// signer's unsigned attribute id-aa-timeStampToken, replacing any token it carried. The reply
// must grant the request and match it (imprint, nonce); its signature is not checked here (the
// verifier checks it against its trust anchors). False with `error` set otherwise, the signer
// unchanged. Not thread-safe for the same signer.
bool AddTimestampToken(CMS_SignerInfo* signer, const TimestampTransport& transport,
                       std::string& error);

}  // namespace quarnel::sign
