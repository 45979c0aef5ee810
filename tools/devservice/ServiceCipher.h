#pragma once

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quarnel::devservice {

// The service's half of the session key exchange: it holds the RSA private key, unwraps the
// session key a client sends in SessionKey (a CNG key data blob of an AES-128 key, RSA PKCS #1
// v1.5, Base64) and encrypts and decrypts payloads with that key (AES-128-CBC, the key as its
// initialisation vector, PKCS #7 padding, Base64). Safe on any thread once loaded.
class ServiceCipher {
  public:
    using SessionKey = std::array<uint8_t, 16>;

    // Reads the private key from a PEM file or from a file holding the Base64 text of a
    // private-key blob; sets `error` and returns null when neither reads.
    static std::unique_ptr<ServiceCipher> Load(const std::string& path, std::string& error);

    // The AES key that a wrapped-key text carries, or nothing when it does not unwrap.
    std::optional<SessionKey> Unwrap(const std::string& wrappedKeyText) const;

    static std::string Encrypt(const SessionKey& key, const std::string& plain);
    // The plain bytes of a payload text, or nothing when it is not one under `key`.
    static std::optional<std::string> Decrypt(const SessionKey& key, const std::string& payload);

  private:
    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    explicit ServiceCipher(EVP_PKEY* key) : key_(key) {}

    std::unique_ptr<EVP_PKEY, KeyDeleter> key_;
};

}  // namespace quarnel::devservice
