#pragma once

#include <openssl/cms.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestCertificates.h"

namespace quarnel::testing {

// CMS signatures made by the tests themselves with OpenSSL's API, including the shapes a correct
// signer never makes (several signers, embedded content, weak digests, no certificates), and the
// signed-file layout written out byte by byte. Header-only test support.

struct SignSpec {
    std::vector<const Identity*> signers;
    std::vector<const Identity*> extraCertificates;  // intermediates for the CMS certificate set
    const EVP_MD* digest = EVP_sha256();
    unsigned int flags = CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP;
};

inline std::vector<uint8_t> DerOf(CMS_ContentInfo* cms) {
    unsigned char* der = nullptr;
    const int size = i2d_CMS_ContentInfo(cms, &der);
    std::vector<uint8_t> bytes(der, der + (size > 0 ? size : 0));
    OPENSSL_free(der);
    return bytes;
}

inline CmsPtr CmsOf(const std::vector<uint8_t>& der) {
    const unsigned char* cursor = der.data();
    return CmsPtr(d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(der.size())));
}

inline CmsPtr SignCms(const std::string& payload, const SignSpec& spec) {
    const unsigned int flags = spec.flags | CMS_PARTIAL;
    CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
    for (const Identity* extra : spec.extraCertificates) {
        CMS_add1_cert(cms.get(), extra->certificate.get());
    }
    for (const Identity* signer : spec.signers) {
        CMS_add1_signer(cms.get(), signer->certificate.get(), signer->key.get(), spec.digest,
                        flags);
    }
    BioPtr data(BIO_new_mem_buf(payload.data(), static_cast<int>(payload.size())));
    CMS_final(cms.get(), data.get(), nullptr, flags);
    return cms;
}

// payload ‖ der ‖ 4-byte big-endian `length` ‖ magic, with the length given separately so that a
// test can lie about it.
inline std::string SignedLayout(const std::string& payload, const std::vector<uint8_t>& der,
                                uint32_t length) {
    std::string file = payload;
    file.append(der.begin(), der.end());
    for (int shift = 24; shift >= 0; shift -= 8) {
        file.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    file.append("~Quarnel signature appended~\n");
    return file;
}

inline std::string SignedLayout(const std::string& payload, const std::vector<uint8_t>& der) {
    return SignedLayout(payload, der, static_cast<uint32_t>(der.size()));
}

// The DER signature of a file in the signed layout, read by hand; empty when the layout does not
// hold.
inline std::vector<uint8_t> SignatureOfLayout(const std::vector<uint8_t>& file) {
    if (file.size() < 33) {
        return {};
    }
    size_t length = 0;
    for (size_t i = file.size() - 33; i < file.size() - 29; ++i) {
        length = (length << 8) | file[i];
    }
    if (length > file.size() - 33) {
        return {};
    }
    return std::vector<uint8_t>(file.end() - 33 - static_cast<long>(length), file.end() - 33);
}

}  // namespace quarnel::testing
