#include "crypto/KeyWrap.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "text/Base64.h"

namespace quarnel {
namespace {

using Bytes = std::vector<uint8_t>;

// The header of the key data blob of an AES-128 key: magic, version 1, key length, each a
// little-endian 32-bit number. Only a blob with exactly this header carries a key.
constexpr uint32_t kKeyDataBlobMagic = 0x4d42444b;
constexpr uint32_t kKeyDataBlobVersion = 1;
constexpr size_t kKeyDataBlobHeaderLength = 12;
using KeyDataBlobHeader = std::array<uint8_t, kKeyDataBlobHeaderLength>;

KeyDataBlobHeader MakeHeader() {
    KeyDataBlobHeader header{};
    const uint32_t fields[] = {kKeyDataBlobMagic, kKeyDataBlobVersion, kAesKeyLength};
    for (size_t field = 0; field < 3; ++field) {
        for (size_t byte = 0; byte < 4; ++byte) {
            header[4 * field + byte] = static_cast<uint8_t>(fields[field] >> (8 * byte));
        }
    }
    return header;
}

Bytes MakeKeyDataBlob(const AesKey& key) {
    const KeyDataBlobHeader header = MakeHeader();
    Bytes blob(header.begin(), header.end());
    blob.insert(blob.end(), key.begin(), key.end());
    return blob;
}

std::optional<AesKey> ParseKeyDataBlob(const Bytes& blob) {
    const KeyDataBlobHeader header = MakeHeader();
    if (blob.size() != header.size() + kAesKeyLength ||
        !std::equal(header.begin(), header.end(), blob.begin())) {
        return std::nullopt;
    }
    AesKey key;
    std::copy_n(blob.begin() + header.size(), key.size(), key.begin());
    return key;
}

void Cleanse(Bytes& bytes) {
    if (!bytes.empty()) {
        OPENSSL_cleanse(bytes.data(), bytes.size());
    }
}

struct PkeyContextFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, PkeyContextFree>;

// One RSA encryption or decryption of `in` with PKCS #1 v1.5 padding; false (and `out` empty)
// on any failure.
bool RsaPkcs1(bool encrypt, EVP_PKEY* key, const Bytes& in, Bytes& out) {
    out.clear();
    if (key == nullptr || in.empty()) {
        return false;
    }
    PkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    const auto init = encrypt ? EVP_PKEY_encrypt_init : EVP_PKEY_decrypt_init;
    const auto run = encrypt ? EVP_PKEY_encrypt : EVP_PKEY_decrypt;
    size_t length = 0;
    // The first run, without an output buffer, tells how large the output may be.
    if (!context || init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0 ||
        run(context.get(), nullptr, &length, in.data(), in.size()) <= 0) {
        return false;
    }
    out.assign(length, 0);
    if (run(context.get(), out.data(), &length, in.data(), in.size()) <= 0) {
        Cleanse(out);
        out.clear();
        return false;
    }
    out.resize(length);
    return true;
}

}  // namespace

WideString WrapAesKey(evp_pkey_st* rsaKey, const AesKey& key) {
    Bytes blob = MakeKeyDataBlob(key);
    Bytes wrapped;
    const bool ok = RsaPkcs1(true, rsaKey, blob, wrapped);
    Cleanse(blob);
    return ok ? Base64Encode(wrapped.data(), wrapped.size()) : WideString();
}

std::optional<AesKey> UnwrapAesKey(evp_pkey_st* rsaKey, const WideString& wrappedKeyText) {
    Bytes wrapped;
    Bytes blob;
    if (!Base64Decode(wrappedKeyText.c_str(), wrapped) || !RsaPkcs1(false, rsaKey, wrapped, blob)) {
        return std::nullopt;
    }
    std::optional<AesKey> key = ParseKeyDataBlob(blob);
    Cleanse(blob);
    return key;
}

}  // namespace quarnel
