/*
 * Checks the detached CMS signature stored with an installer file and returns the code of the
 * first failure. Verify runs the steps in a fixed order. The file must be regular, and the trailer
 * must give a DER signature holding exactly one signer with an accepted digest. The signer's
 * timestamp is checked before the chain, because its time sets the chain's check time, and only
 * then is the payload streamed through the digest. The public entry points clear OpenSSL's error
 * queue around the work.
 */
#include "platform/InstallerSignature.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <vector>

#include "platform/CodeSigningPurpose.h"
#include "platform/DigestPolicy.h"
#include "platform/FileRangeStream.h"
#include "platform/OpenSslHandles.h"
#include "platform/ScopedFd.h"
#include "platform/SignatureTrailer.h"
#include "platform/SignerTimestamp.h"
#include "settings/BuildSettings.h"

namespace quarnel {
namespace {

// The certificates of `pem` as a store of trust anchors (any of them ends a chain); `count` is
// how many there are. nullptr when the store cannot be made.
X509StorePtr LoadAnchors(const std::string& pem, int& count) {
    count = 0;
    X509StorePtr store(X509_STORE_new());
    BioPtr text(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    // Partial chains are allowed, so any anchor, intermediate or root, ends a chain. Reading stops
    // at the first text that is not a certificate.
    if (!store || !text || X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN) != 1) {
        return nullptr;
    }
    while (X509Ptr certificate{PEM_read_bio_X509(text.get(), nullptr, nullptr, nullptr)}) {
        if (X509_STORE_add_cert(store.get(), certificate.get()) != 1) {
            return nullptr;
        }
        ++count;
    }
    return store;
}

// The DER signature as a detached CMS SignedData, or the code of what is wrong with it.
uint32_t ParseSignature(const std::vector<uint8_t>& der, CmsPtr& cms) {
    if (der.empty()) {
        return kTrustSubjectFormUnknown;
    }
    const unsigned char* cursor = der.data();
    cms.reset(d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(der.size())));
    // The DER must parse whole, with no trailing bytes, as signed data with detached content.
    if (!cms || cursor != der.data() + der.size() ||
        OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed ||
        CMS_is_detached(cms.get()) != 1) {
        return kTrustSubjectFormUnknown;
    }
    return 0;
}

// The one signer and its certificate from the CMS certificate set.
uint32_t FindSigner(CMS_ContentInfo* cms, CMS_SignerInfo*& signer, X509*& certificate) {
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
    const int count = sk_CMS_SignerInfo_num(signers);
    // No signer at all reads as unsigned; more than one is refused as an unknown form.
    if (count <= 0) {
        return kTrustNoSignature;
    }
    if (count > 1) {
        return kTrustSubjectFormUnknown;
    }
    signer = sk_CMS_SignerInfo_value(signers, 0);
    X509_ALGOR* digest = nullptr;
    CMS_SignerInfo_get0_algs(signer, nullptr, nullptr, &digest, nullptr);
    if (!IsAcceptedDigest(digest)) {
        return kNteBadAlgid;
    }
    // Matches the signer to its certificate from the CMS certificate set, with no extra
    // certificates, so the next call can read it. A signer with no match there is left without a
    // certificate.
    CMS_set1_signers_certs(cms, nullptr, 0);
    certificate = nullptr;
    CMS_SignerInfo_get0_algs(signer, nullptr, &certificate, nullptr, nullptr);
    return certificate == nullptr ? kTrustNoSignerCert : 0;
}

// Maps OpenSSL's chain error to the nearest trust code; both validity-period errors count as
// expired.
uint32_t CodeOfChainError(int error) {
    switch (error) {
        case X509_V_ERR_CERT_NOT_YET_VALID:
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return kCertExpired;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_CERT_UNTRUSTED:
        case X509_V_ERR_CERT_REJECTED:
            return kCertUntrustedRoot;
        case X509_V_ERR_INVALID_PURPOSE:
            return kCertWrongUsage;
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
            return kTrustCertSignature;
        case X509_V_ERR_INVALID_CA:
        case X509_V_ERR_PATH_LENGTH_EXCEEDED:
            return kTrustBasicConstraints;
        case X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION:
            return kCertCritical;
        case X509_V_ERR_OUT_OF_MEM:
            return kTrustSystemError;
        default:  // issuer missing, leaf signature unverifiable and every other chain fault
            return kCertChaining;
    }
}

// The signer's chain to an anchor, for code signing, at the timestamp's time or now.
uint32_t CheckChain(X509* certificate, STACK_OF(X509) * untrusted, X509_STORE* anchors,
                    const SignerTimestamp& timestamp) {
    const int purpose = CodeSigningPurpose();
    X509StoreCtxPtr context(X509_STORE_CTX_new());
    // A failed purpose registration is a system error, as is a context that cannot be made.
    if (purpose == 0 || !context ||
        X509_STORE_CTX_init(context.get(), anchors, certificate, untrusted) != 1 ||
        X509_STORE_CTX_set_purpose(context.get(), purpose) != 1) {
        return kTrustSystemError;
    }
    // With a valid timestamp the chain is checked at the timestamp's time, so a signing
    // certificate that has expired since still passes. Otherwise it is checked at the current
    // time.
    if (timestamp.valid) {
        X509_STORE_CTX_set_time(context.get(), 0, timestamp.time);
    }
    if (X509_verify_cert(context.get()) == 1) {
        return 0;
    }
    return CodeOfChainError(X509_STORE_CTX_get_error(context.get()));
}

// Streams the payload through the CMS digest and checks the signature value.
uint32_t CheckContent(CMS_ContentInfo* cms, int fd, uint64_t payloadSize) {
    FileRangeStream payload(fd, 0, payloadSize);
    if (payload.bio() == nullptr) {
        return kTrustSystemError;
    }
    // The chain has already been checked for the code-signing purpose, so CMS_verify skips the
    // signer-certificate check. It only digests the payload as binary and checks the signature
    // value.
    const int verified = CMS_verify(cms, nullptr, nullptr, payload.bio(), nullptr,
                                    CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY);
    // A read failure or a payload cut short is checked first, so it shows as an unknown form
    // rather than a bad digest.
    if (payload.Failed()) {
        return kTrustSubjectFormUnknown;
    }
    return verified == 1 ? 0 : kTrustBadDigest;
}

// The checks in order; the first failure's code.
uint32_t Verify(int fd, const std::string& anchorsPem) {
    struct stat status {};
    // A directory, pipe or device is refused before anything is read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return kTrustSubjectFormUnknown;
    }
    const SignatureTrailer trailer =
        ReadSignatureTrailer(fd, static_cast<uint64_t>(status.st_size));
    // A missing trailer means unsigned; a malformed one means an unknown form.
    if (trailer.state != TrailerState::kPresent) {
        return trailer.state == TrailerState::kAbsent ? kTrustNoSignature
                                                      : kTrustSubjectFormUnknown;
    }
    CmsPtr cms;
    CMS_SignerInfo* signer = nullptr;
    X509* certificate = nullptr;
    if (const uint32_t code = ParseSignature(ReadSignatureBytes(fd, trailer), cms)) {
        return code;
    }
    if (const uint32_t code = FindSigner(cms.get(), signer, certificate)) {
        return code;
    }
    int anchorCount = 0;
    const X509StorePtr anchors = LoadAnchors(anchorsPem, anchorCount);
    if (!anchors) {
        return kTrustSystemError;
    }
    // Anchor text that holds no certificate trusts nothing.
    if (anchorCount == 0) {
        return kCertUntrustedRoot;
    }
    const SignerTimestamp timestamp = CheckSignerTimestamp(signer, anchors.get());
    if (timestamp.code != 0) {
        return timestamp.code;
    }
    // Every certificate in the signature serves as an untrusted intermediate for the chain.
    const X509StackPtr certificates(CMS_get1_certs(cms.get()));
    if (const uint32_t code =
            CheckChain(certificate, certificates.get(), anchors.get(), timestamp)) {
        return code;
    }
    // The signed payload is the file's first payloadSize bytes, the range before the signature.
    return CheckContent(cms.get(), fd, trailer.payloadSize);
}

}  // namespace

uint32_t VerifyInstallerSignatureWithAnchors(int fd, const std::string& trustAnchorsPem) {
    // OpenSSL reports details on this thread's error queue; none of them leaves this function.
    ERR_clear_error();
    const uint32_t code = Verify(fd, trustAnchorsPem);
    ERR_clear_error();
    return code;
}

uint32_t VerifyInstallerSignatureFd(int fd) {
    // Uses the trust anchors from the build settings.
    return VerifyInstallerSignatureWithAnchors(fd, InstallerTrustAnchors);
}

uint32_t VerifyInstallerSignature(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and fstat then refuses it.
    // O_NOCTTY keeps a terminal from becoming the controlling terminal. A file that cannot be
    // opened reads as an unknown form.
    const ScopedFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        return kTrustSubjectFormUnknown;
    }
    return VerifyInstallerSignatureFd(file.get());
}

const char* InstallerSignatureCodeName(uint32_t code) {
    // Gives the symbolic name of each known code; any other value gives "UNKNOWN".
    switch (code) {
        case kInstallerSignatureOk:
            return "OK";
        case kTrustSubjectFormUnknown:
            return "TRUST_E_SUBJECT_FORM_UNKNOWN";
        case kTrustNoSignature:
            return "TRUST_E_NOSIGNATURE";
        case kCertExpired:
            return "CERT_E_EXPIRED";
        case kCertCritical:
            return "CERT_E_CRITICAL";
        case kCertUntrustedRoot:
            return "CERT_E_UNTRUSTEDROOT";
        case kCertChaining:
            return "CERT_E_CHAINING";
        case kCertWrongUsage:
            return "CERT_E_WRONG_USAGE";
        case kNteBadAlgid:
            return "NTE_BAD_ALGID";
        case kTrustSystemError:
            return "TRUST_E_SYSTEM_ERROR";
        case kTrustNoSignerCert:
            return "TRUST_E_NO_SIGNER_CERT";
        case kTrustCertSignature:
            return "TRUST_E_CERT_SIGNATURE";
        case kTrustTimeStamp:
            return "TRUST_E_TIME_STAMP";
        case kTrustBadDigest:
            return "TRUST_E_BAD_DIGEST";
        case kTrustBasicConstraints:
            return "TRUST_E_BASIC_CONSTRAINTS";
        default:
            return "UNKNOWN";
    }
}

}  // namespace quarnel
