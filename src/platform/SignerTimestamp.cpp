/*
 * Validates an RFC 3161 timestamp token carried in a CMS signer's unsigned attributes.
 * CheckSignerTimestamp requires exactly one token attribute, and TokenBytes takes its single
 * SEQUENCE value. The DER is parsed as PKCS7 and converted to a TSTInfo, and then three checks run
 * in turn: the imprint algorithm, VerifyToken (signature, chain and imprint over the signer's
 * signature value) and TokenTime. Once the attribute is found, every failure leaves
 * kTrustTimeStamp in the result, and only a full pass clears it and sets valid.
 */
#include "platform/SignerTimestamp.h"

#include <openssl/objects.h>
#include <openssl/ts.h>

#include "platform/DigestPolicy.h"
#include "platform/InstallerSignature.h"
#include "platform/OpenSslHandles.h"

namespace quarnel {
namespace {

// How far a token's time may lie ahead of this machine's clock.
constexpr time_t kClockAllowance = time_t{5} * 60;

// The DER of the attribute's one value, or nullptr when it has another shape.
const ASN1_STRING* TokenBytes(CMS_SignerInfo* signer, int index) {
    X509_ATTRIBUTE* attribute = CMS_unsigned_get_attr(signer, index);
    // A token attribute must hold exactly one value.
    if (attribute == nullptr || X509_ATTRIBUTE_count(attribute) != 1) {
        return nullptr;
    }
    const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, 0);
    return value != nullptr && value->type == V_ASN1_SEQUENCE ? value->value.sequence : nullptr;
}

// True when the signature of `token` verifies, its TSA chains to `anchors` and its imprint is the
// digest of `data`.
bool VerifyToken(PKCS7* token, X509_STORE* anchors, const ASN1_OCTET_STRING* data) {
    TsVerifyCtxPtr context(TS_VERIFY_CTX_new());
    BIO* dataBio = BIO_new_mem_buf(data->data, data->length);
    // The short-circuit calls up_ref only once context and dataBio exist, so no extra store
    // reference is held on this early return.
    if (!context || dataBio == nullptr || X509_STORE_up_ref(anchors) != 1) {
        BIO_free(dataBio);
        return false;
    }
    // The context owns what it is given.
    TS_VERIFY_CTX_set_store(context.get(), anchors);
    TS_VERIFY_CTX_set_data(context.get(), dataBio);
    // The certificates embedded in the token become intermediates for chain building, each with
    // its own reference.
    if (PKCS7_type_is_signed(token) && token->d.sign->cert != nullptr) {
        TS_VERIFY_CTX_set_certs(context.get(), X509_chain_up_ref(token->d.sign->cert));
    }
    // TS_VFY_DATA makes OpenSSL hash the data BIO and compare the result with the token's imprint.
    TS_VERIFY_CTX_set_flags(context.get(), TS_VFY_VERSION | TS_VFY_SIGNATURE | TS_VFY_DATA);
    return TS_RESP_verify_token(context.get(), token) == 1;
}

bool TokenTime(const TS_TST_INFO* info, time_t& time) {
    struct tm broken {};
    if (ASN1_TIME_to_tm(TS_TST_INFO_get_time(info), &broken) != 1) {
        return false;
    }
    // timegm reads the broken-down time as UTC.
    time = timegm(&broken);
    // timegm returns -1 on error; a time more than five minutes past this machine's clock is
    // refused.
    return time != static_cast<time_t>(-1) && time <= std::time(nullptr) + kClockAllowance;
}

}  // namespace

SignerTimestamp CheckSignerTimestamp(CMS_SignerInfo* signer, X509_STORE* anchors) {
    SignerTimestamp result;
    // -1 starts the search at the first attribute.
    const int index = CMS_unsigned_get_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, -1);
    if (index < 0) {
        return result;
    }
    // From here on a token exists, so every early return reports kTrustTimeStamp.
    result.code = kTrustTimeStamp;
    // Searching again after index finds a second token, which is refused.
    if (CMS_unsigned_get_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, index) >= 0) {
        return result;
    }
    const ASN1_STRING* bytes = TokenBytes(signer, index);
    if (bytes == nullptr) {
        return result;
    }
    const unsigned char* der = bytes->data;
    Pkcs7Ptr token(d2i_PKCS7(nullptr, &der, bytes->length));
    // der must have advanced exactly to the end, so bytes trailing the PKCS7 make the token
    // invalid.
    if (!token || der != bytes->data + bytes->length) {
        return result;
    }
    TsTstInfoPtr info(PKCS7_to_TS_TST_INFO(token.get()));
    // TokenTime runs last and writes result.time even when it rejects the time, so that value is
    // meaningful only when valid is set.
    if (!info ||
        !IsAcceptedDigest(TS_MSG_IMPRINT_get_algo(TS_TST_INFO_get_msg_imprint(info.get()))) ||
        !VerifyToken(token.get(), anchors, CMS_SignerInfo_get0_signature(signer)) ||
        !TokenTime(info.get(), result.time)) {
        return result;
    }
    result.code = 0;
    result.valid = true;
    return result;
}

}  // namespace quarnel
