/*
 * Makes keys and X.509 certificates in memory with OpenSSL for the tests. A CertificateSpec
 * describes one certificate; MakeIdentity turns it into a fresh key and a certificate signed by
 * the spec's issuer, or by its own key when there is none. MakeRoot and Issued fill in the usual
 * specs, and Pki builds the full set in member order, each issuer before the certificates it
 * signs. PemOf turns a certificate or key into PEM text that tests write to files.
 */
#pragma once

#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <string>

#include "platform/OpenSslHandles.h"

namespace quarnel::testing {

// Keys and certificates made at test time for the signature tests: a root, CAs and end-entity
// certificates with the usages and validity a case needs. Header-only test support.

struct Identity {
    EvpPkeyPtr key;
    X509Ptr certificate;
};

struct CertificateSpec {
    std::string name = "Test Code Signing";
    // Not owned; the issuer must outlive the MakeIdentity call that reads it.
    const Identity* issuer = nullptr;  // nullptr: self-signed
    bool ca = false;
    // The extendedKeyUsage extension as OpenSSL's configuration text; empty: no such extension.
    std::string extendedUsage = "codeSigning";
    // Offsets in seconds from the moment of creation; by default a certificate is valid from an
    // hour ago until thirty days ahead.
    long notBeforeSeconds = -3600;  // relative to now
    long notAfterSeconds = 30L * 24 * 3600;
    bool rsa = false;  // an RSA key instead of an EC P-256 one
};

// Returns false when the configuration text does not parse or the certificate refuses the
// extension. X509_add_ext keeps its own copy, so the local one is freed in every case.
inline bool AddExtension(X509* certificate, X509V3_CTX& context, int nid,
                         const std::string& value) {
    X509_EXTENSION* extension =
        X509V3_EXT_conf_nid(nullptr, &context, nid, const_cast<char*>(value.c_str()));
    const bool added = extension != nullptr && X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

inline Identity MakeIdentity(const CertificateSpec& spec) {
    Identity made;
    made.key.reset(spec.rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256"));
    made.certificate.reset(X509_new());
    X509* certificate = made.certificate.get();
    unsigned char serial[8];
    RAND_bytes(serial, sizeof(serial));
    // Clearing the top bit keeps the serial below 2^63, so its positive INTEGER encoding stays
    // within eight bytes.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof(serial), nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
    // Version value 2 means X.509 v3, the version that carries extensions.
    X509_set_version(certificate, 2);
    X509_gmtime_adj(X509_getm_notBefore(certificate), spec.notBeforeSeconds);
    X509_gmtime_adj(X509_getm_notAfter(certificate), spec.notAfterSeconds);
    X509_NAME* subject = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(spec.name.c_str()), -1, -1,
                               0);
    // A self-signed certificate names itself as issuer, so its issuer name equals its subject.
    X509* issuer = spec.issuer != nullptr ? spec.issuer->certificate.get() : certificate;
    X509_set_issuer_name(certificate, X509_get_subject_name(issuer));
    X509_set_pubkey(certificate, made.key.get());
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The extension context needs the issuer and subject, for example for extensions that refer to
    // the issuer's key.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    AddExtension(certificate, context, NID_basic_constraints,
                 spec.ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
    AddExtension(certificate, context, NID_key_usage,
                 spec.ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    if (!spec.extendedUsage.empty()) {
        AddExtension(certificate, context, NID_ext_key_usage, spec.extendedUsage);
    }
    // A self-signed certificate is signed with its own new key; any other with its issuer's.
    EVP_PKEY* signingKey = spec.issuer != nullptr ? spec.issuer->key.get() : made.key.get();
    X509_sign(certificate, signingKey, EVP_sha256());
    return made;
}

inline Identity MakeRoot(const std::string& name) {
    CertificateSpec spec;
    spec.name = name;
    spec.ca = true;
    spec.extendedUsage.clear();
    spec.notBeforeSeconds = -365L * 24 * 3600;  // older than any timestamp a test makes
    spec.notAfterSeconds = 3650L * 24 * 3600;
    return MakeIdentity(spec);
}

inline std::string PemOf(X509* certificate) {
    BioPtr out(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(out.get(), certificate);
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

inline std::string PemOf(EVP_PKEY* key) {
    BioPtr out(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

inline constexpr long kDay = 24L * 3600;

// The common name follows the CA flag only, so every issued end-entity certificate is called "Test
// Code Signing".
inline Identity Issued(const Identity& issuer, const std::string& usage = "codeSigning",
                       long notBefore = -3600, long notAfter = 30 * kDay, bool ca = false) {
    CertificateSpec spec;
    spec.issuer = &issuer;
    spec.extendedUsage = usage;
    spec.notBeforeSeconds = notBefore;
    spec.notAfterSeconds = notAfter;
    spec.ca = ca;
    spec.name = ca ? "Test Intermediate CA" : "Test Code Signing";
    return MakeIdentity(spec);
}

// The certificates the signature tests draw on, made once per test executable.
struct Pki {
    // Members are built in declaration order, so each issuer is declared above the certificates it
    // signs.
    Identity root = MakeRoot("Test Code Signing Root");
    Identity otherRoot = MakeRoot("Other Root");
    Identity signer = Issued(root);
    Identity intermediate = Issued(root, "", -365 * kDay, 3650 * kDay, true);
    Identity underIntermediate = Issued(intermediate);
    Identity serverIntermediate = Issued(root, "serverAuth", -3600, 3650 * kDay, true);
    Identity underServerIntermediate = Issued(serverIntermediate);
    // Valid from ten days ago until one day ago, so it is already expired at creation.
    Identity expired = Issued(root, "codeSigning", -10 * kDay, -kDay);
    Identity notYetValid = Issued(root, "codeSigning", kDay, 10 * kDay);
    Identity noUsage = Issued(root, "");
    Identity serverUsage = Issued(root, "serverAuth");
    Identity untrusted = Issued(otherRoot);
    Identity selfSigned = MakeIdentity(CertificateSpec());
    // The lambda reads root through `this`, so root must be declared above it.
    Identity rsaSigner = [this] {
        CertificateSpec spec;
        spec.issuer = &root;
        spec.rsa = true;
        return MakeIdentity(spec);
    }();
    // The "critical," prefix marks the extended key usage extension as critical.
    Identity tsa = Issued(root, "critical,timeStamping", -3600, 3650 * kDay);
    Identity otherTsa = Issued(otherRoot, "critical,timeStamping", -3600, 3650 * kDay);
    // Only root is a trust anchor, so certificates under otherRoot never chain.
    std::string anchors = PemOf(root.certificate.get());

    static const Pki& Get() {
        // A function-local static is built on the first call and then shared by every later caller
        // in the process.
        static const Pki pki;
        return pki;
    }
};

}  // namespace quarnel::testing
