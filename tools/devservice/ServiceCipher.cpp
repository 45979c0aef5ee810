#include "ServiceCipher.h"

#include <openssl/decoder.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "text/Base64.h"
#include "text/Conversion.h"

namespace quarnel::devservice {
namespace {

// The header of a CNG key data blob: magic "KDBM", version 1, the key length.
constexpr uint32_t kKeyDataBlobMagic = 0x4d42444b;
constexpr size_t kKeyDataBlobSize = 12 + 16;

uint32_t ReadLittleEndian32(const uint8_t* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

bool DecodeBase64(const std::string& text, std::vector<uint8_t>& bytes) {
    return Base64Decode(Utf8ToWide(text).c_str(), bytes);
}

EVP_PKEY* DecodeKey(const std::string& content) {
    std::vector<uint8_t> blob;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(content.data());
    size_t length = content.size();
    const char* inputType = "PEM";
    if (content.rfind("-----BEGIN", 0) != 0) {
        std::string text = content;
        text.erase(text.find_last_not_of(" \t\r\n") + 1);
        if (!DecodeBase64(text, blob)) {
            return nullptr;
        }
        data = blob.data();
        length = blob.size();
        inputType = "MSBLOB";
    }
    EVP_PKEY* key = nullptr;
    OSSL_DECODER_CTX* decoder = OSSL_DECODER_CTX_new_for_pkey(&key, inputType, nullptr, "RSA",
                                                              EVP_PKEY_KEYPAIR, nullptr, nullptr);
    const bool decoded = decoder != nullptr && OSSL_DECODER_from_data(decoder, &data, &length) == 1;
    OSSL_DECODER_CTX_free(decoder);
    return decoded ? key : nullptr;
}

// Runs AES-128-CBC with the key as IV over `input`; nothing when the cipher fails.
std::optional<std::string> RunAes(const ServiceCipher::SessionKey& key, const uint8_t* input,
                                  size_t length, bool encrypt) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    std::string output(length + 16, '\0');
    int written = 0;
    int last = 0;
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    const bool ok =
        context != nullptr &&
        EVP_CipherInit_ex(context, EVP_aes_128_cbc(), nullptr, key.data(), key.data(),
                          encrypt ? 1 : 0) == 1 &&
        EVP_CipherUpdate(context, out, &written, input, static_cast<int>(length)) == 1 &&
        EVP_CipherFinal_ex(context, out + written, &last) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok) {
        return std::nullopt;
    }
    output.resize(static_cast<size_t>(written) + static_cast<size_t>(last));
    return output;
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
    std::vector<uint8_t> wrapped;
    if (!DecodeBase64(wrappedKeyText, wrapped) || wrapped.empty()) {
        return std::nullopt;
    }
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key_.get(), nullptr);
    std::vector<uint8_t> blob(static_cast<size_t>(EVP_PKEY_get_size(key_.get())));
    size_t length = blob.size();
    const bool ok =
        context != nullptr && EVP_PKEY_decrypt_init(context) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_decrypt(context, blob.data(), &length, wrapped.data(), wrapped.size()) == 1;
    EVP_PKEY_CTX_free(context);
    if (!ok || length != kKeyDataBlobSize || ReadLittleEndian32(blob.data()) != kKeyDataBlobMagic ||
        ReadLittleEndian32(blob.data() + 4) != 1 || ReadLittleEndian32(blob.data() + 8) != 16) {
        return std::nullopt;
    }
    SessionKey key;
    std::memcpy(key.data(), blob.data() + 12, key.size());
    return key;
}

std::string ServiceCipher::Encrypt(const SessionKey& key, const std::string& plain) {
    const auto cipherText =
        RunAes(key, reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), true);
    const WideString text = Base64Encode(cipherText->data(), cipherText->size());
    return WideToNarrow(text, kUtf8);
}

std::optional<std::string> ServiceCipher::Decrypt(const SessionKey& key,
                                                  const std::string& payload) {
    std::vector<uint8_t> bytes;
    if (!DecodeBase64(payload, bytes)) {
        return std::nullopt;
    }
    return RunAes(key, bytes.data(), bytes.size(), false);
}

}  // namespace quarnel::devservice
