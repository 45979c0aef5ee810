/*
 * Holds the process's RSA key and the current AES session key, and encrypts and decrypts payloads
 * with them. Instance builds one object from the built-in key blob and key material, and the
 * constructor imports the blob as an RSA public or private key. WrapSessionKey must come first, or
 * UnwrapSessionKey when the key is private: it sets the session key that EncryptPayload and
 * DecryptPayload need. Both payload calls use the first 16 bytes of the key material as the
 * vector. The object's state is shared by every caller of Instance.
 */
#include "crypto/SessionCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <climits>
#include <optional>

#include "crypto/KeyWrap.h"
#include "settings/BuildSettings.h"
#include "text/Base64.h"
#include "text/Conversion.h"

namespace quarnel {
namespace {

// bType, the first byte of a key blob.
constexpr uint8_t kPublicKeyBlob = 0x06;
constexpr uint8_t kPrivateKeyBlob = 0x07;

void Cleanse(std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) {
        OPENSSL_cleanse(bytes.data(), bytes.size());
    }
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
        // A blob that is not Base64 returns before the key material is stored, so every later wrap
        // and payload call gives an empty text.
        return;
    }
    ImportKey(blob);
    Cleanse(blob);
    keyMaterial_ = keyMaterial == nullptr ? "" : keyMaterial;
}

SessionCipher::~SessionCipher() {
    ForgetSessionKey();
    OPENSSL_cleanse(keyMaterial_.data(), keyMaterial_.size());
    EVP_PKEY_free(rsaKey_);
}

void SessionCipher::ImportKey(const std::vector<uint8_t>& blob) {
    // The length goes to OpenSSL as a long, so a larger blob is refused.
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
    // A blob that decodes to a key of another type is dropped, leaving no key and no private flag.
    if (rsaKey_ != nullptr && EVP_PKEY_get_base_id(rsaKey_) != EVP_PKEY_RSA) {
        EVP_PKEY_free(rsaKey_);
        rsaKey_ = nullptr;
        rsaKeyIsPrivate_ = false;
    }
}

bool SessionCipher::KeyMaterialPrefix(AesKey& prefix) const {
    if (keyMaterial_.size() < prefix.size()) {
        return false;
    }
    std::copy_n(keyMaterial_.begin(), prefix.size(), prefix.begin());
    return true;
}

void SessionCipher::ForgetSessionKey() {
    OPENSSL_cleanse(sessionKey_.data(), sessionKey_.size());
    hasSessionKey_ = false;
}

WideString SessionCipher::WrapSessionKey() {
    AesKey key;
    // The key material must hold at least 16 bytes; its first 16 become the session key.
    if (!KeyMaterialPrefix(key)) {
        return WideString();
    }
    // The old key is wiped first, so a failed wrap leaves no session key at all.
    ForgetSessionKey();
    WideString text = WrapAesKey(rsaKey_, key);
    // The session key is exactly the key the returned text carries; no text, no key.
    if (!text.IsEmpty()) {
        sessionKey_ = key;
        hasSessionKey_ = true;
    }
    OPENSSL_cleanse(key.data(), key.size());
    return text;
}

bool SessionCipher::UnwrapSessionKey(const WideString& wrappedKeyText) {
    if (!rsaKeyIsPrivate_) {
        return false;
    }
    std::optional<AesKey> key = UnwrapAesKey(rsaKey_, wrappedKeyText);
    if (!key) {
        return false;
    }
    ForgetSessionKey();
    sessionKey_ = *key;
    hasSessionKey_ = true;
    OPENSSL_cleanse(key->data(), key->size());
    return true;
}

WideString SessionCipher::EncryptPayload(const char16_t* text) {
    AesKey iv;
    if (!hasSessionKey_ || !KeyMaterialPrefix(iv)) {
        return WideString();
    }
    return EncryptPayloadBytes(sessionKey_, iv,
                               WideToAnsi(WideString(text == nullptr ? u"" : text)));
}

WideString SessionCipher::DecryptPayload(const WideString& payloadText) {
    AesKey iv;
    if (!hasSessionKey_ || !KeyMaterialPrefix(iv)) {
        return WideString();
    }
    const std::optional<std::string> plain = DecryptPayloadText(sessionKey_, iv, payloadText);
    if (!plain) {
        return WideString();
    }
    // Only what comes before the first zero byte is text.
    return Utf8ToWide(plain->substr(0, plain->find('\0')));
}

WideString EscapeForQuery(const WideString& text) {
    WideString escaped;
    // Each unit grows to at most three, as "/" becomes "%2f".
    escaped.reserve(text.size() * 3);
    for (const char16_t unit : text) {
        // Only these two units are escaped; every other unit is copied unchanged.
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
