/*
 * Encrypts and decrypts session payloads with AES-128-CBC. Both public functions go through Crypt,
 * which runs one OpenSSL cipher context over the whole input. EncryptPayloadBytes turns the cipher
 * bytes into Base64 text. DecryptPayloadText decodes the Base64 first and returns the bytes with
 * the padding removed.
 */
#include "crypto/PayloadCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <memory>
#include <vector>

#include "text/Base64.h"

namespace quarnel {
namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// AES-128-CBC with PKCS #7 padding over `length` bytes at `in`; false (and `out` empty) on any
// failure, a bad padding included.
bool Crypt(bool encrypt, const AesKey& key, const AesKey& iv, const uint8_t* in, size_t length,
           std::string& out) {
    const EVP_CIPHER* aes = EVP_aes_128_cbc();
    // The output holds up to one block more than the input, and its length must fit an int.
    if (length > INT_MAX - 2 * kAesKeyLength) {
        // The buffer is the input plus one block; this bound keeps that sum, and the int cast of
        // the length, within INT_MAX.
        return false;
    }
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_CipherInit_ex2(context.get(), aes, key.data(), iv.data(), encrypt ? 1 : 0,
                                       nullptr) <= 0) {
        return false;
    }
    // Decrypting 32 bytes whose last block is all padding fills 16 of these 48 bytes; the resize
    // below keeps only written plus last, here 16 plus 0.
    out.assign(length + kAesKeyLength, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    int last = 0;
    if (EVP_CipherUpdate(context.get(), bytes, &written, in, static_cast<int>(length)) <= 0 ||
        EVP_CipherFinal_ex(context.get(), bytes + written, &last) <= 0) {
        // The buffer may hold partly processed bytes, so it is wiped before being emptied.
        OPENSSL_cleanse(out.data(), out.size());
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(written) + static_cast<size_t>(last));
    return true;
}

}  // namespace

WideString EncryptPayloadBytes(const AesKey& key, const AesKey& iv, const std::string& plain) {
    std::string encrypted;
    if (!Crypt(true, key, iv, reinterpret_cast<const uint8_t*>(plain.data()), plain.size(),
               encrypted)) {
        return WideString();
    }
    return Base64Encode(encrypted.data(), encrypted.size());
}

std::optional<std::string> DecryptPayloadText(const AesKey& key, const AesKey& iv,
                                              const WideString& payloadText) {
    std::vector<uint8_t> encrypted;
    std::string plain;
    if (!Base64Decode(payloadText.c_str(), encrypted) ||
        !Crypt(false, key, iv, encrypted.data(), encrypted.size(), plain)) {
        return std::nullopt;
    }
    return plain;
}

}  // namespace quarnel
