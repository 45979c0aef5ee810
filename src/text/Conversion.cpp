#include "text/Conversion.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace quarnel {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The allowed range of the second byte after `lead` (Unicode Table 3-7), which rules out
// overlong forms, surrogates and code points above U+10FFFF.
void SecondByteRange(uint8_t lead, uint8_t& low, uint8_t& high) {
    low = 0x80;
    high = 0xBF;
    if (lead == 0xE0)
        low = 0xA0;
    if (lead == 0xED)
        high = 0x9F;
    if (lead == 0xF0)
        low = 0x90;
    if (lead == 0xF4)
        high = 0x8F;
}

// Length of the sequence a lead byte starts, or 0 when it cannot start one.
int SequenceLength(uint8_t lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

void AppendCodePoint(WideString& text, uint32_t codePoint) {
    if (codePoint < 0x10000) {
        text.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    codePoint -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

void AppendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// How invalid input is treated: replaced by U+FFFD, or kept as an escaped byte (U+DC80 to U+DCFF
// stand for the bytes 0x80 to 0xFF).
enum class Invalid { Replace, Escape };

constexpr char16_t kEscapedByteBase = 0xDC00;

bool IsEscapedByte(char16_t unit) {
    return unit >= kEscapedByteBase + 0x80 && unit <= kEscapedByteBase + 0xFF;
}

// Unpaired surrogates are encoded as U+FFFD, as a well-formed UTF-8 encoder must; with
// Invalid::Escape an escaped byte is written as that byte.
std::string EncodeUtf8(std::u16string_view text, Invalid invalid) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t codePoint = text[i];
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (invalid == Invalid::Escape && IsEscapedByte(text[i])) {
            out.push_back(static_cast<char>(text[i] - kEscapedByteBase));
            continue;
        } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
            codePoint = kReplacement;
        }
        AppendUtf8(out, codePoint);
    }
    return out;
}

bool NamesUtf8(const char* charset) {
    return strcasecmp(charset, "UTF-8") == 0 || strcasecmp(charset, "UTF8") == 0;
}

// Returns `converter` to its initial shift state, appending the bytes that takes.
void ResetShiftState(iconv_t converter, std::string& out) {
    char buffer[16];
    char* cursor = buffer;
    size_t left = sizeof buffer;
    iconv(converter, nullptr, nullptr, &cursor, &left);
    out.append(buffer, static_cast<size_t>(cursor - buffer));
}

// Appends the one character in `units` (a code unit, or a surrogate pair) converted by
// `converter`; "?" when nothing stands for it, transliteration included, or when it transliterates
// to nothing at all.
void AppendCharacter(iconv_t converter, std::u16string_view units, std::string& out) {
    char in[4];
    for (size_t i = 0; i < units.size(); ++i) {
        in[2 * i] = static_cast<char>(units[i] & 0xFF);
        in[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    char* inCursor = in;
    size_t inLeft = units.size() * 2;
    char buffer[64];
    char* outCursor = buffer;
    size_t outLeft = sizeof buffer;
    const size_t converted = iconv(converter, &inCursor, &inLeft, &outCursor, &outLeft);
    const size_t produced = static_cast<size_t>(outCursor - buffer);
    out.append(buffer, produced);
    if (converted == static_cast<size_t>(-1) || produced == 0) {
        ResetShiftState(converter, out);
        out.push_back('?');
    }
}

// Converts through iconv with transliteration, one character at a time, and ends in the set's
// initial shift state.
std::string EncodeWithIconv(std::u16string_view text, const char* charset) {
    const std::string target = std::string(charset) + "//TRANSLIT";
    iconv_t converter = iconv_open(target.c_str(), "UTF-16LE");
    // (iconv_t)-1 is iconv_open's documented failure value.
    if (converter == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
        return {};
    }
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const bool isPair =
            i + 1 < text.size() && IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1]);
        const size_t units = isPair ? 2 : 1;
        AppendCharacter(converter, text.substr(i, units), out);
        i += units;
    }
    ResetShiftState(converter, out);
    iconv_close(converter);
    return out;
}

// Decodes `count` UTF-8 bytes up to the first zero byte. Each maximal invalid subsequence becomes
// U+FFFD, or with Invalid::Escape each of its bytes becomes an escaped byte.
WideString DecodeUtf8(const uint8_t* bytes, size_t count, Invalid invalid) {
    WideString text;
    if (bytes == nullptr) {
        return text;
    }
    text.reserve(count);
    size_t i = 0;
    while (i < count && bytes[i] != 0) {
        const uint8_t lead = bytes[i];
        const int length = SequenceLength(lead);
        if (length == 1) {
            text.push_back(lead);
            ++i;
            continue;
        }
        // Take the longest valid prefix of the sequence; an incomplete one is one U+FFFD.
        uint32_t codePoint = length == 0 ? 0 : lead & (0xFF >> (length + 1));
        int taken = 1;
        if (length != 0) {
            uint8_t low = 0;
            uint8_t high = 0;
            SecondByteRange(lead, low, high);
            while (taken < length && i + taken < count) {
                const uint8_t next = bytes[i + taken];
                const bool allowed =
                    taken == 1 ? (next >= low && next <= high) : IsContinuation(next);
                if (!allowed)
                    break;
                codePoint = (codePoint << 6) | (next & 0x3F);
                ++taken;
            }
        }
        if (taken == length) {
            AppendCodePoint(text, codePoint);
        } else if (invalid == Invalid::Escape) {
            for (int k = 0; k < taken; ++k) {
                text.push_back(static_cast<char16_t>(kEscapedByteBase + bytes[i + k]));
            }
        } else {
            AppendCodePoint(text, kReplacement);
        }
        i += static_cast<size_t>(taken);
    }
    return text;
}

}  // namespace

WideString Utf8ToWide(const uint8_t* bytes, size_t count) {
    return DecodeUtf8(bytes, count, Invalid::Replace);
}

WideString Utf8ToWide(const char* text) {
    if (text == nullptr) {
        return WideString();
    }
    return Utf8ToWide(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

std::string WideToNarrow(const WideString& text, const char* charset) {
    const std::u16string_view view(text.data(), std::min(text.find(u'\0'), text.size()));
    if (charset == nullptr) {
        return {};
    }
    return NamesUtf8(charset) ? EncodeUtf8(view, Invalid::Replace) : EncodeWithIconv(view, charset);
}

std::string WideToAnsi(const WideString& text) {
    return WideToNarrow(text, nl_langinfo(CODESET));
}

}  // namespace quarnel

namespace quarnel {

WideString SystemBytesToWide(const std::string& bytes) {
    return DecodeUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                      Invalid::Escape);
}

WideString SystemBytesToWide(const char* bytes) {
    return bytes == nullptr ? WideString() : SystemBytesToWide(std::string(bytes));
}

std::string WideToSystemBytes(const WideString& text) {
    return EncodeUtf8(std::u16string_view(text.data(), std::min(text.find(u'\0'), text.size())),
                      Invalid::Escape);
}

}  // namespace quarnel
