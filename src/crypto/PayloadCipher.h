#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "text/WideString.h"

namespace quarnel {

// The payload cipher of a session: AES-128-CBC with PKCS #7 padding (1 to 16 bytes, always at
// least one), the result as Base64 text on one line. The key and the initialisation vector are
// the caller's: the program's SessionCipher and the development service's cipher each decide
// which bytes they are, and in which character set the plain text travels.
//
// Stateless; safe on any thread. Every failure shows as an empty text or as nothing.

// The AES-128 key, and the size of the initialisation vector (one AES block).
inline constexpr size_t kAesKeyLength = 16;
using AesKey = std::array<uint8_t, kAesKeyLength>;

// The payload text of the bytes of `plain`, or an empty text when the cipher fails. The same
// bytes under the same key and vector always give the same text.
WideString EncryptPayloadBytes(const AesKey& key, const AesKey& iv, const std::string& plain);

// The plain bytes of a payload text, padding removed; nothing when the text is not Base64, not
// whole blocks or badly padded.
std::optional<std::string> DecryptPayloadText(const AesKey& key, const AesKey& iv,
                                              const WideString& payloadText);

}  // namespace quarnel
