/*
 * Loads the service's RSA private key from a file and uses it to unwrap the AES key that each
 * request carries. Load reads the whole file and passes its text to DecodeKey. DecodeKey reads the
 * text as PEM when it starts with "-----BEGIN", and otherwise as Base64 text of a private-key
 * blob. The constructor is private, so every ServiceCipher holds a decoded key. Encrypt and
 * Decrypt are static: they only convert between UTF-8 strings and the wide strings of the shared
 * payload cipher.
 */
#include "ServiceCipher.h"

#include <openssl/decoder.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "crypto/KeyWrap.h"
#include "text/Base64.h"
#include "text/Conversion.h"

namespace quarnel::devservice {
namespace {

// The RSA private key in a PEM file's text or in the Base64 text of a private-key blob (MSBLOB).
EVP_PKEY* DecodeKey(const std::string& content) {
    std::vector<uint8_t> blob;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(content.data());
    size_t length = content.size();
    const char* inputType = "PEM";
    // rfind with position 0 is a prefix test: the marker must be the very first bytes, so leading
    // whitespace sends PEM text down the Base64 path.
    if (content.rfind("-----BEGIN", 0) != 0) {
        std::string text = content;
        // Trims trailing spaces, tabs and line ends, such as a final newline, before the Base64
        // decode; find_last_not_of returns npos on all-whitespace text, and npos + 1 wraps to 0,
        // which erases everything.
        text.erase(text.find_last_not_of(" \t\r\n") + 1);
        if (!Base64Decode(Utf8ToWide(text).c_str(), blob)) {
            return nullptr;
        }
        data = blob.data();
        length = blob.size();
        inputType = "MSBLOB";
    }
    EVP_PKEY* key = nullptr;
    OSSL_DECODER_CTX* decoder = OSSL_DECODER_CTX_new_for_pkey(&key, inputType, nullptr, "RSA",
                                                              EVP_PKEY_KEYPAIR, nullptr, nullptr);
    // EVP_PKEY_KEYPAIR makes the decoder accept only private keys, so a public-only RSA key fails
    // here; from_data advances data and reduces length as it consumes input.
    const bool decoded = decoder != nullptr && OSSL_DECODER_from_data(decoder, &data, &length) == 1;
    OSSL_DECODER_CTX_free(decoder);
    return decoded ? key : nullptr;
}

}  // namespace

std::unique_ptr<ServiceCipher> ServiceCipher::Load(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    if (!file) {
        error = "cannot read the private key " + path;
        return nullptr;
    }
    EVP_PKEY* key = DecodeKey(content.str());
    if (key == nullptr) {
        error = "the private key " + path +
                " is neither a PEM RSA private key nor the Base64 text of a private-key blob";
        return nullptr;
    }
    return std::unique_ptr<ServiceCipher>(new ServiceCipher(key));
}

std::optional<ServiceCipher::SessionKey> ServiceCipher::Unwrap(
    const std::string& wrappedKeyText) const {
    return UnwrapAesKey(key_.get(), Utf8ToWide(wrappedKeyText));
}

std::string ServiceCipher::Encrypt(const SessionKey& key, const std::string& plain) {
    return WideToNarrow(EncryptPayloadBytes(key, key, plain), kUtf8);
}

std::optional<std::string> ServiceCipher::Decrypt(const SessionKey& key,
                                                  const std::string& payload) {
    return DecryptPayloadText(key, key, Utf8ToWide(payload));
}

}  // namespace quarnel::devservice
