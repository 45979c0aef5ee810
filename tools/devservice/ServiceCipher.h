#pragma once

#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <string>

#include "crypto/PayloadCipher.h"

namespace quarnel::devservice {

// The service's half of the session key exchange, over the program's own key wrap and payload
// cipher (crypto/KeyWrap.h, crypto/PayloadCipher.h). What is the service's own: it loads its RSA
// private key from a file, keeps no session key (each request unwraps the key it carries, so any
// number of requests may run at once), uses that key also as the initialisation vector, and
// takes and gives payload bytes as they are (UTF-8 text). Safe on any thread once loaded; the
// development service's request handlers are its callers.
class ServiceCipher {
  public:
    using SessionKey = AesKey;

    // Reads the private key from a PEM file or from a file holding the Base64 text of a
    // private-key blob; sets `error` and returns null when neither reads.
    static std::unique_ptr<ServiceCipher> Load(const std::string& path, std::string& error);

    // The AES key that a wrapped-key text carries, or nothing when it does not unwrap.
    std::optional<SessionKey> Unwrap(const std::string& wrappedKeyText) const;

    // The payload text of `plain` under `key`, or an empty text when the cipher fails.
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
