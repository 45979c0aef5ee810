#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/WideString.h"

namespace quarnel {

// Conversions between the program's UTF-16 text and the narrow bytes of the network, the file
// system and the cipher. Text received from the service is decoded as UTF-8; text sent to it is
// converted to the process locale's character set (the "ANSI" set); the download's URL and file
// paths are converted to UTF-8. Stateless; safe on any thread.

// The target set name that WideToNarrow encodes as UTF-8 itself.
inline constexpr const char* kUtf8 = "UTF-8";

// Decodes `count` UTF-8 bytes. Each maximal invalid subsequence becomes U+FFFD; the text ends at
// the first zero byte. No bytes give an empty text.
WideString Utf8ToWide(const uint8_t* bytes, size_t count);
// Decodes a zero-terminated UTF-8 string (null gives an empty text).
WideString Utf8ToWide(const char* text);
inline WideString Utf8ToWide(const std::string& text) {
    return Utf8ToWide(text.c_str());
}

// Converts `text`, up to its first zero code unit, to the character set named `charset` (an iconv
// name such as "ISO-8859-1", or kUtf8). A character the set lacks becomes a similar one where a
// transliteration exists, otherwise "?" (also when it would transliterate to nothing, so no
// character vanishes). A stateful set's text ends in its initial shift state. An unknown set gives
// an empty result.
std::string WideToNarrow(const WideString& text, const char* charset);

// WideToNarrow to the character set of the process locale (nl_langinfo(CODESET)).
std::string WideToAnsi(const WideString& text);

// Bytes the system hands over or takes back (arguments, file names, the current directory) kept
// byte for byte: they are read as UTF-8, and each byte of a sequence that is not UTF-8 becomes
// U+DC00 + the byte (U+DC80 to U+DCFF, which valid UTF-8 never gives); WideToSystemBytes writes
// those back as the bytes they stand for, and everything else as UTF-8 (other unpaired
// surrogates as U+FFFD). So SystemBytesToWide followed by WideToSystemBytes gives back any bytes
// up to their first zero byte, and valid UTF-8 decodes exactly as Utf8ToWide decodes it.
WideString SystemBytesToWide(const std::string& bytes);
// Null gives an empty text.
WideString SystemBytesToWide(const char* bytes);
// Up to the first zero code unit.
std::string WideToSystemBytes(const WideString& text);

}  // namespace quarnel
