/*
 * Standard Base64 with the "+/" alphabet and "=" padding. Base64Encode turns each three bytes into
 * four characters, padding the last group. Base64Decode reverses this: it skips blanks, tabs, CR
 * and LF, rejects any other character outside the alphabet, and fills `bytes` only when the whole
 * text is valid.
 */
#include "text/Base64.h"

#include <array>

namespace quarnel {
namespace {

constexpr char16_t kAlphabet[] =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t kNotInAlphabet = -1;

// Maps each ASCII code to its six-bit value and every other code to -1. SextetOf handles units of
// 128 and above without indexing the table.
constexpr std::array<int8_t, 128> MakeDecodeTable() {
    std::array<int8_t, 128> table{};
    for (auto& value : table) {
        value = kNotInAlphabet;
    }
    for (int8_t index = 0; index < 64; ++index) {
        table[static_cast<size_t>(kAlphabet[index])] = index;
    }
    return table;
}
constexpr std::array<int8_t, 128> kDecodeTable = MakeDecodeTable();

bool IsSkippedSpace(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

// The six-bit value of an alphabet character, or kNotInAlphabet.
int SextetOf(char16_t unit) {
    return unit < kDecodeTable.size() ? kDecodeTable[unit] : kNotInAlphabet;
}

}  // namespace

WideString Base64Encode(const void* bytes, size_t count) {
    WideString text;
    if (bytes == nullptr || count == 0) {
        return text;
    }
    const auto* in = static_cast<const uint8_t*>(bytes);
    // This is the exact output length; for example, 5 bytes give (7 / 3) * 4 = 8 characters.
    text.reserve((count + 2) / 3 * 4);
    for (size_t i = 0; i < count; i += 3) {
        const size_t remaining = count - i;
        // Missing bytes of a final short group count as zero. For example, the single byte 0x4D
        // gives group 0x4D0000, written as "TQ==".
        const uint32_t group = (uint32_t{in[i]} << 16) |
                               (remaining > 1 ? uint32_t{in[i + 1]} << 8 : 0) |
                               (remaining > 2 ? uint32_t{in[i + 2]} : 0);
        text.push_back(kAlphabet[(group >> 18) & 0x3F]);
        text.push_back(kAlphabet[(group >> 12) & 0x3F]);
        text.push_back(remaining > 1 ? kAlphabet[(group >> 6) & 0x3F] : u'=');
        text.push_back(remaining > 2 ? kAlphabet[group & 0x3F] : u'=');
    }
    return text;
}

bool Base64Decode(const char16_t* text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (text == nullptr) {
        return false;
    }
    std::vector<uint8_t> decoded;
    uint32_t group = 0;
    int filled = 0;   // characters of the current group seen so far
    int padding = 0;  // "=" characters seen; only more "=" or spaces may follow one
    for (const char16_t* cursor = text; *cursor != u'\0'; ++cursor) {
        if (IsSkippedSpace(*cursor)) {
            continue;
        }
        if (*cursor == u'=') {
            // An "=" is accepted only after at least two data characters of its group, and at most
            // two appear. Each one still shifts in six zero bits, so the group's bytes stay
            // aligned.
            if (filled < 2 || ++padding > 2) {
                return false;
            }
            group <<= 6;
        } else {
            const int sextet = SextetOf(*cursor);
            // A data character after any "=" is rejected, so padding can only end the text.
            if (sextet == kNotInAlphabet || padding > 0) {
                return false;
            }
            group = (group << 6) | static_cast<uint32_t>(sextet);
        }
        if (++filled == 4) {
            const int byteCount = 3 - padding;
            for (int i = 0; i < byteCount; ++i) {
                // Bytes are taken from the top with shifts 16, 8 and 0. For "TQ==", padding 2
                // leaves one byte, 0x4D.
                decoded.push_back(static_cast<uint8_t>(group >> (16 - 8 * i)));
            }
            group = 0;
            filled = 0;
        }
    }
    // An incomplete final group, such as "TQ", is rejected, and `bytes` stays empty from the clear
    // at the start.
    if (filled != 0) {
        return false;
    }
    bytes = std::move(decoded);
    return true;
}

}  // namespace quarnel
