// The installer signature check on any file: the trailer, the DER CMS and the timestamp token are
// outside input. Property: it never crashes or hangs, and it never passes a file, as no input can
// carry a signature by a key made at start-up that signs nothing.

#include <sys/mman.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <string>

#include "FuzzInput.h"
#include "platform/InstallerSignature.h"

namespace {

// The PEM of a self-signed anchor made at start-up, whose key no input can know.
std::string MakeAnchor() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600L * 24 * 365);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Fuzzing"), -1, -1, 0);
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
    X509_set_pubkey(certificate, key);
    X509_sign(certificate, key, EVP_sha256());
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(out, certificate);
    char* text = nullptr;
    const long length = BIO_get_mem_data(out, &text);
    std::string pem(text, static_cast<size_t>(length));
    BIO_free(out);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return pem;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quarnel;
    static const std::string anchor = MakeAnchor();
    static const int fd = ::memfd_create("quarnel-fuzz-installer", MFD_CLOEXEC);
    fuzzing::Require(fd >= 0);
    fuzzing::Require(::ftruncate(fd, 0) == 0 &&
                     ::pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    fuzzing::Require(VerifyInstallerSignatureWithAnchors(fd, anchor) != kInstallerSignatureOk);
    return 0;
}
