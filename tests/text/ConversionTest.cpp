#include "text/Conversion.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

WideString Decode(const std::string& bytes) {
    return Utf8ToWide(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(ConversionTest, Utf8DecodingReplacesEachMaximalInvalidSubsequence) {
    struct Case {
        std::string bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {"\xC3\xA9", u"\u00E9"},
        {"\xFF", u"\uFFFD"},
        {"a\xE6\x97\xA5z", u"a\u65E5z"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF0\x9F\x98", u"\uFFFD"},                        // cut short: one replacement
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // overlong: no valid prefix
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xC0\xAF", u"\uFFFD\uFFFD"},
        {"\xE6\x97z", u"\uFFFDz"},
        {"\x80", u"\uFFFD"},
        {std::string("ab\0cd", 5), u"ab"},
        {std::string("\xC3\0\xA9", 3), u"\uFFFD"},
        {"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.bytes), c.expected) << "case #" << (&c - cases);
    }
    EXPECT_EQ(Utf8ToWide(reinterpret_cast<const uint8_t*>("abc"), 0), u"");
    EXPECT_EQ(Utf8ToWide(static_cast<const char*>(nullptr)), u"");
    EXPECT_EQ(Utf8ToWide(std::string("x\xC3\xA9")), u"x\u00E9");
}

TEST(ConversionTest, NarrowTargets) {
    struct Case {
        std::u16string text;
        const char* charset;
        std::string expected;
    };
    const Case cases[] = {
        {u"Setup \u65E5\u672C", kUtf8, "Setup \xE6\x97\xA5\xE6\x9C\xAC"},
        {u"\U0001F600", kUtf8, "\xF0\x9F\x98\x80"},
        {u"a\xD800z", kUtf8, "a\xEF\xBF\xBDz"},  // unpaired surrogate
        {u"caf\u00E9 \u65E5", "ISO-8859-1", "caf\xE9 ?"},
        {u"caf\u00E9 \u65E5", "WINDOWS-1252", "caf\xE9 ?"},
        {u"a\u65E5b\U0001F600c", "ASCII", "a?b?c"},
        // Unpaired surrogates become "?" and take nothing else with them.
        {std::u16string{u'a', 0xD800, u'b', 0xDC00, u'c', 0xD800}, "ASCII", "a?b?c?"},
        // Characters that transliterate to nothing still leave their mark.
        {u"a\u200Bb\uFEFFc\uFE00d", "ISO-8859-1", "a?b?c?d"},
        // A stateful set returns to its initial state at the end.
        {u"a\u65E5", "ISO-2022-JP", "a\x1B$BF|\x1B(B"},
        {u"\u65E5?\uFFFE", "ISO-2022-JP", "\x1B$BF|\x1B(B??"},
        {std::u16string(u"ab\0cd", 5), "ISO-8859-1", "ab"},
        {std::u16string(u"ab\0cd", 5), kUtf8, "ab"},
        {u"text", "NO-SUCH-CHARSET", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WideToNarrow(c.text, c.charset), c.expected) << "case #" << (&c - cases);
    }
}

TEST(ConversionTest, SystemBytesRoundTripByteForByte) {
    const struct {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"caf\xC3\xA9 \xE6\x97\xA5", u"caf\u00E9 \u65E5"},  // valid UTF-8 as Utf8ToWide reads it
        {"caf\xE9", u"caf\xDCE9"},                          // Latin-1
        {"\xC3", u"\xDCC3"},                                // cut short at the end
        {"\xE6\x97x", u"\xDCE6\xDC97x"},                    // cut short before a character
        {"\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xFF",        // overlong, surrogate, too large
         u"\xDCC0\xDCAF\xDCED\xDCA0\xDC80\xDCF4\xDC90\xDC80\xDC80\xDCFF"},
        {"\xED\xB3\xA9", u"\xDCED\xDCB3\xDCA9"},  // the UTF-8 form of U+DCE9 itself
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemBytesToWide(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(WideToSystemBytes(SystemBytesToWide(c.bytes)), c.bytes) << c.bytes;
    }
    EXPECT_EQ(SystemBytesToWide("caf\xC3\xA9"), Utf8ToWide("caf\xC3\xA9"));
    // Surrogates that stand for no byte are written as U+FFFD.
    EXPECT_EQ(WideToSystemBytes(std::u16string{u'a', 0xDC41, 0xD800, u'b'}),
              "a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b");
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(WideToSystemBytes(SystemBytesToWide(one)), byte == 0 ? "" : one) << byte;
    }
}

TEST(ConversionTest, AnsiFollowsTheProcessLocale) {
    // The tests run in the C locale unless told otherwise: its set is ASCII.
    EXPECT_EQ(WideToAnsi(u"key=\u65E5"), "key=?");
    EXPECT_EQ(WideToAnsi(u"plain ascii"), "plain ascii");
}

}  // namespace
}  // namespace quarnel
