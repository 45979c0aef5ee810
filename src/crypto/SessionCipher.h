#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/PayloadCipher.h"
#include "text/WideString.h"

// OpenSSL's key type, kept out of the callers' sight.
struct evp_pkey_st;

namespace quarnel {

// The session key exchange and payload cipher shared with the installer-information service.
//
// The session key is AES-128; its 16 bytes are the ASCII codes of the first 16 characters of the
// key material, which also serve as the initialisation vector of every payload. It travels to the
// service wrapped with the service's RSA key: a 28-byte key data blob (little-endian header: magic
// 0x4d42444b, version 1, key length 16; then the key) encrypted with PKCS #1 v1.5 padding, as
// Base64 text. Payloads are AES-128-CBC with PKCS #7 padding, as Base64 text; text goes out in the
// locale's character set and comes back as UTF-8. The formats themselves are those of
// crypto/KeyWrap.h and crypto/PayloadCipher.h, which the development service shares.
//
// The program's cipher (`Instance`) holds only the public key, so it can wrap but not unwrap; the
// service (and the tests) make a cipher with the private key, which can unwrap what a client sent.
//
// Failures show only as an empty text or a false flag. A cipher is not locked: one thread at a time
// may use it. The product information request and the status report are its callers.
class SessionCipher {
  public:
    // The process-wide cipher made from the build settings (the session public key and key
    // material). Made by whichever thread calls first; lives until the process ends.
    static SessionCipher& Instance();

    // A cipher from explicit inputs: `keyBlobText` is the Base64 text of an RSA public-key or
    // private-key blob (MSBLOB); `keyMaterial` the shared key material (null counts as empty).
    // Text that is not Base64 makes a cipher whose every operation fails; a blob that does not
    // import leaves the cipher without an RSA key, so it wraps nothing.
    SessionCipher(const WideString& keyBlobText, const char* keyMaterial);
    ~SessionCipher();
    SessionCipher(const SessionCipher&) = delete;
    SessionCipher& operator=(const SessionCipher&) = delete;

    // Makes the session key from the key material and returns it wrapped with the RSA key, or an
    // empty text on failure. Once the key material is found long enough, the previous session key
    // is gone: on success the session key is the one the returned text carries, on failure there
    // is none. Each call returns a different text for the same key (random padding).
    WideString WrapSessionKey();

    // Needs the private key. Opens a wrapped key and makes the 16-byte key it carries the session
    // key; returns whether it did. On failure the session key stays as it was (none, or the one
    // opened before).
    bool UnwrapSessionKey(const WideString& wrappedKeyText);

    // The encrypted payload text of `text` (converted to the locale's character set, up to its
    // first zero code unit; null counts as empty), or an empty text without a session key. The
    // same text always gives the same payload text.
    WideString EncryptPayload(const char16_t* text);
    WideString EncryptPayload(const WideString& text) { return EncryptPayload(text.c_str()); }

    // The plain text of an encrypted payload, cut at its first zero byte and decoded as UTF-8; an
    // empty text when the payload is not Base64, not whole blocks, badly padded, or there is no
    // session key.
    WideString DecryptPayload(const WideString& payloadText);

  private:
    void ImportKey(const std::vector<uint8_t>& blob);
    // The first 16 characters of the key material, or false when it is shorter.
    bool KeyMaterialPrefix(AesKey& prefix) const;
    void ForgetSessionKey();

    evp_pkey_st* rsaKey_ = nullptr;
    bool rsaKeyIsPrivate_ = false;
    AesKey sessionKey_{};
    bool hasSessionKey_ = false;
    std::string keyMaterial_;
};

// The wrapped-key text made fit for a URL query: "/" becomes "%2f" and "=" becomes "%3d"; every
// other character stays as it is ("+" included: the service reads it as a plus sign).
WideString EscapeForQuery(const WideString& text);

}  // namespace quarnel
