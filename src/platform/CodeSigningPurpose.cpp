#include "platform/CodeSigningPurpose.h"

#include <openssl/x509v3.h>

#include <mutex>

namespace quarnel {
namespace {

// An id above OpenSSL's own purposes (1 to X509_PURPOSE_MAX).
constexpr int kPurposeId = 0x5100;
constexpr char kPurposeName[] = "Quarnel installer code signing";
constexpr char kPurposeShortName[] = "quarnelcodesign";

int CheckCodeSigning(const X509_PURPOSE*, const X509* constCertificate, int requireCa) {
    // The accessors take non-const pointers only because they may fill a cache.
    X509* certificate = const_cast<X509*>(constCertificate);
    const uint32_t flags = X509_get_extension_flags(certificate);
    const bool hasUsage = (flags & EXFLAG_XKUSAGE) != 0;
    const uint32_t usage = X509_get_extended_key_usage(certificate);
    if (requireCa != 0) {
        return X509_check_ca(certificate) != 0 &&
                       (!hasUsage || (usage & (XKU_CODE_SIGN | XKU_ANYEKU)) != 0)
                   ? 1
                   : 0;
    }
    if (!hasUsage || (usage & XKU_CODE_SIGN) == 0) {
        return 0;
    }
    if ((flags & EXFLAG_KUSAGE) != 0 &&
        (X509_get_key_usage(certificate) & KU_DIGITAL_SIGNATURE) == 0) {
        return 0;
    }
    return 1;
}

}  // namespace

int CodeSigningPurpose() {
    static std::once_flag once;
    static int id = 0;
    std::call_once(once, [] {
        if (X509_PURPOSE_add(kPurposeId, X509_TRUST_OBJECT_SIGN, 0, CheckCodeSigning, kPurposeName,
                             kPurposeShortName, nullptr) == 1) {
            id = kPurposeId;
        }
    });
    return id;
}

namespace {

// OpenSSL's table of purposes has no lock: registering while another thread looks a purpose up
// (a TLS handshake) would race. Registering while the program starts, before any thread, avoids
// that; the call_once above keeps it to one registration either way.
[[maybe_unused]] const int kRegisteredAtStartUp = CodeSigningPurpose();

}  // namespace

}  // namespace quarnel
