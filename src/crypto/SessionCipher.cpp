#include "crypto/SessionCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "settings/BuildSettings.h"
#include "text/Base64.h"
#include "text/Conversion.h"

namespace quarnel {
namespace {

// The key data blob the service expects: a little-endian header, then the key bytes.
constexpr uint32_t kKeyDataBlobMagic = 0x4d42444b;
constexpr uint32_t kKeyDataBlobVersion = 1;
constexpr size_t kKeyDataBlobHeaderLength = 12;

// bType, the first byte of a key blob.
constexpr uint8_t kPublicKeyBlob = 0x06;
constexpr uint8_t kPrivateKeyBlob = 0x07;

struct PkeyContextFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, PkeyContextFree>;

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

void PutLittleEndian(uint32_t value, uint8_t* out) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t GetLittleEndian(const uint8_t* in) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | in[i];
    }
    return value;
}

void Cleanse(std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) {
        OPENSSL_cleanse(bytes.data(), bytes.size());
    }
}

// An RSA context for one encryption or decryption with PKCS #1 v1.5 padding, or null.
PkeyContext RsaContext(EVP_PKEY* key, bool encrypt) {
    PkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!context) {
        return nullptr;
    }
    const int ready =
        encrypt ? EVP_PKEY_encrypt_init(context.get()) : EVP_PKEY_decrypt_init(context.get());
    if (ready <= 0 || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0) {
        return nullptr;
    }
    return context;
}

}  // namespace

SessionCipher& SessionCipher::Instance() {
    // Never destroyed: worker threads may still use it while the process ends.
    static SessionCipher* const instance = new SessionCipher(SessionPublicKey, SessionKeyMaterial);
    return *instance;
}

SessionCipher::SessionCipher(const WideString& keyBlobText, const char* keyMaterial) {
    std::vector<uint8_t> blob;
    if (!Base64Decode(keyBlobText.c_str(), blob)) {
        return;
    }
    ImportKey(blob);
    Cleanse(blob);
    aes_ = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    keyMaterial_ = keyMaterial == nullptr ? "" : keyMaterial;
}

SessionCipher::~SessionCipher() {
    ForgetSessionKey();
    OPENSSL_cleanse(keyMaterial_.data(), keyMaterial_.size());
    EVP_CIPHER_free(aes_);
    EVP_PKEY_free(rsaKey_);
}

void SessionCipher::ImportKey(const std::vector<uint8_t>& blob) {
    if (blob.empty() || blob.size() > LONG_MAX) {
        return;
    }
    // b2i_* leave the pointer where it was; it is only read.
    const unsigned char* cursor = blob.data();
    const long length = static_cast<long>(blob.size());
    if (blob[0] == kPrivateKeyBlob) {
        rsaKey_ = b2i_PrivateKey(&cursor, length);
        rsaKeyIsPrivate_ = rsaKey_ != nullptr;
    } else if (blob[0] == kPublicKeyBlob) {
        rsaKey_ = b2i_PublicKey(&cursor, length);
    }
    if (rsaKey_ != nullptr && EVP_PKEY_get_base_id(rsaKey_) != EVP_PKEY_RSA) {
        EVP_PKEY_free(rsaKey_);
        rsaKey_ = nullptr;
        rsaKeyIsPrivate_ = false;
    }
}

bool SessionCipher::KeyMaterialPrefix(SessionKey& prefix) const {
    if (keyMaterial_.size() < kKeyLength) {
        return false;
    }
    std::copy_n(keyMaterial_.begin(), kKeyLength, prefix.begin());
    return true;
}

void SessionCipher::ForgetSessionKey() {
    OPENSSL_cleanse(sessionKey_.data(), sessionKey_.size());
    hasSessionKey_ = false;
}

WideString SessionCipher::WrapSessionKey() {
    SessionKey key;
    if (aes_ == nullptr || !KeyMaterialPrefix(key)) {
        return WideString();
    }
    ForgetSessionKey();

    std::vector<uint8_t> blob(kKeyDataBlobHeaderLength + kKeyLength);
    PutLittleEndian(kKeyDataBlobMagic, &blob[0]);
    PutLittleEndian(kKeyDataBlobVersion, &blob[4]);
    PutLittleEndian(kKeyLength, &blob[8]);
    std::copy(key.begin(), key.end(), blob.begin() + kKeyDataBlobHeaderLength);

    std::vector<uint8_t> wrapped;
    WideString text;
    if (RsaEncrypt(blob, wrapped)) {
        text = Base64Encode(wrapped.data(), wrapped.size());
    }
    // The session key is exactly the key the returned text carries; no text, no key.
    if (!text.IsEmpty()) {
        sessionKey_ = key;
        hasSessionKey_ = true;
    }
    Cleanse(blob);
    OPENSSL_cleanse(key.data(), key.size());
    return text;
}

bool SessionCipher::UnwrapSessionKey(const WideString& wrappedKeyText) {
    if (aes_ == nullptr) {
        return false;
    }
    ForgetSessionKey();
    std::vector<uint8_t> wrapped;
    std::vector<uint8_t> blob;
    if (!Base64Decode(wrappedKeyText.c_str(), wrapped) || !rsaKeyIsPrivate_ ||
        !RsaDecrypt(wrapped, blob)) {
        return false;
    }
    // Only an AES-128 key data blob of version 1 makes a session key.
    const bool valid = blob.size() == kKeyDataBlobHeaderLength + kKeyLength &&
                       GetLittleEndian(&blob[0]) == kKeyDataBlobMagic &&
                       GetLittleEndian(&blob[4]) == kKeyDataBlobVersion &&
                       GetLittleEndian(&blob[8]) == kKeyLength;
    if (valid) {
        std::copy_n(blob.begin() + kKeyDataBlobHeaderLength, kKeyLength, sessionKey_.begin());
        hasSessionKey_ = true;
    }
    Cleanse(blob);
    return valid;
}

bool SessionCipher::RsaEncrypt(const std::vector<uint8_t>& plain,
                               std::vector<uint8_t>& wrapped) const {
    if (rsaKey_ == nullptr) {
        return false;
    }
    PkeyContext context = RsaContext(rsaKey_, true);
    size_t length = 0;
    if (!context ||
        EVP_PKEY_encrypt(context.get(), nullptr, &length, plain.data(), plain.size()) <= 0) {
        return false;
    }
    wrapped.assign(length, 0);
    if (EVP_PKEY_encrypt(context.get(), wrapped.data(), &length, plain.data(), plain.size()) <= 0) {
        wrapped.clear();
        return false;
    }
    wrapped.resize(length);
    return true;
}

bool SessionCipher::RsaDecrypt(const std::vector<uint8_t>& wrapped,
                               std::vector<uint8_t>& plain) const {
    PkeyContext context = RsaContext(rsaKey_, false);
    size_t length = 0;
    if (!context ||
        EVP_PKEY_decrypt(context.get(), nullptr, &length, wrapped.data(), wrapped.size()) <= 0) {
        return false;
    }
    plain.assign(length, 0);
    if (EVP_PKEY_decrypt(context.get(), plain.data(), &length, wrapped.data(), wrapped.size()) <=
        0) {
        Cleanse(plain);
        plain.clear();
        return false;
    }
    plain.resize(length);
    return true;
}

bool SessionCipher::Crypt(bool encrypt, const std::vector<uint8_t>& in,
                          std::vector<uint8_t>& out) const {
    SessionKey iv;
    if (aes_ == nullptr || !hasSessionKey_ || !KeyMaterialPrefix(iv) || in.size() > INT_MAX - 32) {
        return false;
    }
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_CipherInit_ex2(context.get(), aes_, sessionKey_.data(), iv.data(),
                                       encrypt ? 1 : 0, nullptr) <= 0) {
        return false;
    }
    out.assign(in.size() + EVP_CIPHER_get_block_size(aes_), 0);
    int length = 0;
    int finalLength = 0;
    if (EVP_CipherUpdate(context.get(), out.data(), &length, in.data(),
                         static_cast<int>(in.size())) <= 0 ||
        EVP_CipherFinal_ex(context.get(), out.data() + length, &finalLength) <= 0) {
        Cleanse(out);
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(length) + static_cast<size_t>(finalLength));
    return true;
}

WideString SessionCipher::EncryptPayload(const char16_t* text) {
    const std::string narrow = WideToAnsi(WideString(text == nullptr ? u"" : text));
    const std::vector<uint8_t> plain(narrow.begin(), narrow.end());
    std::vector<uint8_t> encrypted;
    if (!Crypt(true, plain, encrypted)) {
        return WideString();
    }
    return Base64Encode(encrypted.data(), encrypted.size());
}

WideString SessionCipher::DecryptPayload(const WideString& payloadText) {
    std::vector<uint8_t> encrypted;
    std::vector<uint8_t> plain;
    if (!Base64Decode(payloadText.c_str(), encrypted) || !Crypt(false, encrypted, plain)) {
        return WideString();
    }
    const auto end = std::find(plain.begin(), plain.end(), uint8_t{0});
    return Utf8ToWide(plain.data(), static_cast<size_t>(end - plain.begin()));
}

WideString EscapeForQuery(const WideString& text) {
    WideString escaped;
    escaped.reserve(text.size() * 3);
    for (const char16_t unit : text) {
        if (unit == u'/') {
            escaped.append(u"%2f");
        } else if (unit == u'=') {
            escaped.append(u"%3d");
        } else {
            escaped.push_back(unit);
        }
    }
    return escaped;
}

}  // namespace quarnel
