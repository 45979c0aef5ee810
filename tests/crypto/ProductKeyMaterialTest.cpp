// The product's files must carry the public half of the session key pair and nothing of the private
// half: no piece of the private-key blob, of its Base64 text (narrow or UTF-16), of the private
// exponent or of the primes (in either byte order).
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "crypto/OpenSslTool.h"
#include "settings/BuildSettings.h"

namespace quarnel {
namespace {

using Bytes = std::vector<uint8_t>;

// The file list written at configure time: one "<kind> <path>" per line, kind "settings" for files
// that must carry the settings, "product" for the shipped executable.
struct ScannedFile {
    std::string kind;
    std::string path;
};

std::vector<ScannedFile> ScannedFiles() {
    std::ifstream list(QUARNEL_SCANNED_FILES_LIST);
    std::vector<ScannedFile> files;
    std::string line;
    while (std::getline(list, line)) {
        const size_t space = line.find(' ');
        if (space != std::string::npos && space + 1 < line.size()) {
            files.push_back({line.substr(0, space), line.substr(space + 1)});
        }
    }
    return files;
}

Bytes Utf16Le(const std::string& text) {
    Bytes bytes;
    for (const char c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(0);
    }
    return bytes;
}

bool Holds(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(),
                       std::boyer_moore_horspool_searcher(needle.begin(), needle.end())) !=
           haystack.end();
}

// A private number of the key, big-endian without leading zeros.
Bytes PrivateNumber(EVP_PKEY* key, const char* name) {
    BIGNUM* number = nullptr;
    EXPECT_EQ(EVP_PKEY_get_bn_param(key, name, &number), 1) << name;
    Bytes bytes(static_cast<size_t>(BN_num_bytes(number)));
    BN_bn2bin(number, bytes.data());
    BN_clear_free(number);
    return bytes;
}

struct Needle {
    std::string what;
    Bytes bytes;
};

// Adds the aligned pieces of `bytes` of `size` bytes each; a piece of the private material copied
// in any form of at least twice that size holds one of them.
void AddPieces(std::vector<Needle>& needles, const std::string& what, const Bytes& bytes,
               size_t size) {
    for (size_t at = 0; at + size <= bytes.size(); at += size) {
        needles.push_back({what + " at " + std::to_string(at),
                           Bytes(bytes.begin() + at, bytes.begin() + at + size)});
    }
}

// Pieces of everything that is private in the build's key pair. The blob and its text begin with
// the public key, which the product does hold; only what follows it counts.
std::vector<Needle> PrivateNeedles(size_t publicBlobLength) {
    const Bytes file = testing::OpenSslTool::ReadFile(QUARNEL_SESSION_KEY_PAIR_FILE);
    std::string text(file.begin(), file.end());
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
               text.end());
    const Bytes blob = testing::Base64Bytes(quarnel::WideString(text.begin(), text.end()));
    const unsigned char* cursor = blob.data();
    EVP_PKEY* key = b2i_PrivateKey(&cursor, static_cast<long>(blob.size()));
    EXPECT_NE(key, nullptr);

    std::vector<Needle> needles;
    AddPieces(needles, "private-key blob", Bytes(blob.begin() + publicBlobLength, blob.end()), 16);
    const std::string privateText = text.substr((publicBlobLength + 2) / 3 * 4);
    AddPieces(needles, "blob text", Bytes(privateText.begin(), privateText.end()), 32);
    AddPieces(needles, "blob text in UTF-16", Utf16Le(privateText), 64);
    for (const char* name :
         {OSSL_PKEY_PARAM_RSA_D, OSSL_PKEY_PARAM_RSA_FACTOR1, OSSL_PKEY_PARAM_RSA_FACTOR2}) {
        Bytes number = PrivateNumber(key, name);
        AddPieces(needles, std::string(name) + " big-endian", number, 16);
        std::reverse(number.begin(), number.end());
        AddPieces(needles, std::string(name) + " little-endian", number, 16);
    }
    EVP_PKEY_free(key);
    return needles;
}

TEST(ProductKeyMaterialTest, ProductHoldsThePublicKeyAndNoPrivateKeyMaterial) {
    const std::u16string publicText(SessionPublicKey);
    const std::vector<Needle> needles = PrivateNeedles(testing::Base64Bytes(publicText).size());
    ASSERT_GT(needles.size(), 20u);
    const Bytes publicNeedle = Utf16Le(std::string(publicText.begin(), publicText.end()));
    const std::vector<ScannedFile> files = ScannedFiles();
    ASSERT_GE(files.size(), 3u);
    for (const ScannedFile& file : files) {
        SCOPED_TRACE(file.path);
        const Bytes content = testing::OpenSslTool::ReadFile(file.path);
        ASSERT_FALSE(content.empty());
        if (file.kind == "settings") {
            EXPECT_TRUE(Holds(content, publicNeedle)) << "the public key is missing";
        }
        for (const Needle& needle : needles) {
            EXPECT_FALSE(Holds(content, needle.bytes)) << "holds the " << needle.what;
        }
    }
}

}  // namespace
}  // namespace quarnel
