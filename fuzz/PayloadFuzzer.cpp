// Payload decryption and the information answer's line split on any text. Properties: bytes
// encrypted under a key decrypt to themselves, and a text that decrypts re-encrypts to the same
// text (the payload format has one form per plain text).

#include "FuzzInput.h"
#include "crypto/PayloadCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quarnel;
    AesKey key{};
    AesKey iv{};
    for (size_t i = 0; i < kAesKeyLength; ++i) {
        key[i] = static_cast<uint8_t>('a' + i);
        iv[i] = static_cast<uint8_t>('0' + i % 10);
    }
    const WideString text = fuzzing::WidenedOf(data, size);
    const std::optional<std::string> plain = DecryptPayloadText(key, iv, text);
    if (plain) {
        const WideString again = EncryptPayloadBytes(key, iv, *plain);
        fuzzing::Require(DecryptPayloadText(key, iv, again) == plain);
    }
    const WideString lines = fuzzing::UnitsOf(data, size);
    for (const WideString& line : lines.Split(u"\r\n", true)) {
        fuzzing::Require(!line.IsEmpty() && line.find_first_of(u"\r\n") == WideString::npos);
    }

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const WideString payload = EncryptPayloadBytes(key, iv, bytes);
    fuzzing::Require(DecryptPayloadText(key, iv, payload) == bytes);
    return 0;
}
