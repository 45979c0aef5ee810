/*
 * Adds an RFC 3161 timestamp token to a CMS signer. AddTimestampToken hashes the signer's
 * signature value into a query with MakeQuery. It sends the query's DER through the caller's
 * transport and takes the token from the reply with TokenOfReply. Finally it replaces any existing
 * timestamp attribute with the new token. The transport is any callable that returns true with the
 * reply bytes, or false with `error` set.
 */
#include "TimestampToken.h"

#include <openssl/objects.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/ts.h>

#include "platform/OpenSslHandles.h"

namespace quarnel::sign {
namespace {

// A query for the SHA-256 digest of `data` with a random 64-bit nonce, asking for the TSA's
// certificate; nullptr when it cannot be made.
TsReqPtr MakeQuery(const ASN1_OCTET_STRING* data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(data->data, static_cast<size_t>(data->length), digest);
    unsigned char nonceBytes[8];
    TsReqPtr query(TS_REQ_new());
    TS_MSG_IMPRINT* imprint = TS_MSG_IMPRINT_new();
    X509_ALGOR* algorithm = X509_ALGOR_new();
    // A failed random draw leaves nonce null, which makes `made` false.
    BIGNUM* nonceNumber = RAND_bytes(nonceBytes, sizeof(nonceBytes)) == 1
                              ? BN_bin2bn(nonceBytes, sizeof(nonceBytes), nullptr)
                              : nullptr;
    ASN1_INTEGER* nonce =
        nonceNumber != nullptr ? BN_to_ASN1_INTEGER(nonceNumber, nullptr) : nullptr;
    // The TS setters store copies of what they are given, so algorithm, imprint and nonce are
    // freed below whether or not the query was made. cert_req 1 asks the authority to include its
    // certificate in the token.
    const bool made = query && imprint != nullptr && algorithm != nullptr && nonce != nullptr &&
                      X509_ALGOR_set0(algorithm, OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr) &&
                      TS_MSG_IMPRINT_set_algo(imprint, algorithm) &&
                      TS_MSG_IMPRINT_set_msg(imprint, digest, sizeof(digest)) &&
                      TS_REQ_set_version(query.get(), 1) &&
                      TS_REQ_set_msg_imprint(query.get(), imprint) &&
                      TS_REQ_set_nonce(query.get(), nonce) && TS_REQ_set_cert_req(query.get(), 1);
    ASN1_INTEGER_free(nonce);
    BN_free(nonceNumber);
    X509_ALGOR_free(algorithm);
    TS_MSG_IMPRINT_free(imprint);
    return made ? std::move(query) : nullptr;
}

// DER of any object with an i2d-style encoder; empty when encoding fails.
template <typename T, int (*Encode)(const T*, unsigned char**)>
std::string DerOf(const T* object) {
    unsigned char* der = nullptr;
    const int size = Encode(object, &der);
    std::string bytes(reinterpret_cast<const char*>(der), size > 0 ? static_cast<size_t>(size) : 0);
    OPENSSL_free(der);
    return bytes;
}

// The token of `reply` as DER when the reply grants `query` and matches it.
bool TokenOfReply(const std::string& reply, TS_REQ* query, std::string& token, std::string& error) {
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(reply.data());
    TsRespPtr response(d2i_TS_RESP(nullptr, &cursor, static_cast<long>(reply.size())));
    if (!response) {
        error = "the time-stamping authority's reply is not an RFC 3161 reply";
        return false;
    }
    // The verify context built from the query checks the reply's status and that its token carries
    // the query's version, imprint and nonce, so a reply to another query is refused.
    TsVerifyCtxPtr check(TS_REQ_to_TS_VERIFY_CTX(query, nullptr));
    if (!check || TS_RESP_verify_response(check.get(), response.get()) != 1 ||
        TS_RESP_get_token(response.get()) == nullptr) {
        error = "the time-stamping authority refused the request or answered another one";
        return false;
    }
    token = DerOf<PKCS7, i2d_PKCS7>(TS_RESP_get_token(response.get()));
    return !token.empty();
}

}  // namespace

bool AddTimestampToken(CMS_SignerInfo* signer, const TimestampTransport& transport,
                       std::string& error) {
    TsReqPtr query = MakeQuery(CMS_SignerInfo_get0_signature(signer));
    if (!query) {
        error = "cannot make a time-stamp query";
        return false;
    }
    std::string reply;
    std::string token;
    if (!transport(DerOf<TS_REQ, i2d_TS_REQ>(query.get()), reply, error) ||
        !TokenOfReply(reply, query.get(), token, error)) {
        return false;
    }
    // Each search starts again from -1 because a deletion shifts later indices; the loop ends when
    // no timestamp attribute is left, so the signer carries exactly one token afterwards.
    for (int index;
         (index = CMS_unsigned_get_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, -1)) >= 0;) {
        X509_ATTRIBUTE_free(CMS_unsigned_delete_attr(signer, index));
    }
    // The token's DER is added as a SEQUENCE attribute value; add1 keeps its own copy, so the
    // local string may go.
    if (CMS_unsigned_add1_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE,
                                      token.data(), static_cast<int>(token.size())) != 1) {
        error = "cannot add the time-stamp token to the signature";
        return false;
    }
    return true;
}

}  // namespace quarnel::sign
