/*
 * Checks Base64 encoding length, padding and line layout, round trips over many lengths, white
 * space skipped when decoding, and that malformed input fails and clears the output.
 */
#include "text/Base64.h"

#include <gtest/gtest.h>

#include <numeric>

namespace quarnel {
namespace {

// Counts up from 7 and wraps past 255, giving varied bytes for any length.
std::vector<uint8_t> Bytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), uint8_t{7});
    return bytes;
}

TEST(Base64Test, EncodesOnOneLineWithPadding) {
    struct Case {
        size_t count;
        size_t length;
        const char16_t* ending;
    };
    // Each started group of three bytes becomes four units, so 100 bytes make 34 groups and 136
    // units; 100 mod 3 = 1 leaves two '=', 101 leaves one and 102 leaves none.
    const Case cases[] = {{100, 136, u"=="}, {101, 136, u"="}, {102, 136, u""}, {16, 24, u"=="}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = Bytes(c.count);
        const WideString text = Base64Encode(bytes.data(), bytes.size());
        EXPECT_EQ(text.size(), c.length);
        EXPECT_EQ(text.find_first_of(u"\r\n"), WideString::npos);
        const size_t padding = std::u16string(c.ending).size();
        EXPECT_EQ(text.find(u'='), padding == 0 ? WideString::npos : text.size() - padding);
    }
    EXPECT_EQ(Base64Encode("Man", 3), u"TWFu");
    EXPECT_EQ(Base64Encode("\xfb\xff", 2), u"+/8=");
    EXPECT_EQ(Base64Encode(nullptr, 0), u"");
}

TEST(Base64Test, RoundTripsEveryLengthAndByte) {
    // Counts 0 to 299 cover every remainder mod 3, so all three padding cases make a round trip.
    for (size_t count = 0; count < 300; ++count) {
        std::vector<uint8_t> bytes(count);
        for (size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<uint8_t>(i * 37 + count);
        std::vector<uint8_t> decoded;
        ASSERT_TRUE(Base64Decode(Base64Encode(bytes.data(), count).c_str(), decoded));
        EXPECT_EQ(decoded, bytes);
    }
}

TEST(Base64Test, DecodeSkipsWhiteSpace) {
    std::vector<uint8_t> plain;
    std::vector<uint8_t> spaced;
    ASSERT_TRUE(Base64Decode(u"TWFuIGlz", plain));
    ASSERT_TRUE(Base64Decode(u" TWFu\r\nIGlz\n", spaced));
    EXPECT_EQ(plain, spaced);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "Man is");
}

TEST(Base64Test, DecodeRejectsMalformedTextAndLeavesNothing) {
    const char16_t* cases[] = {u"TWF*",  u"TWFu!", u"TWF",      u"T===",      u"TW=u",
                               u"TWE=x", u"TWE==", u"TQ==TQ==", u"\u00C4AAA", nullptr};
    for (const char16_t* text : cases) {
        // Each case starts with three bytes so the test can see that a failed decode empties the
        // vector rather than leaving the old content.
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_FALSE(Base64Decode(text, bytes)) << (text ? "case" : "null");
        EXPECT_TRUE(bytes.empty());
    }
}

}  // namespace
}  // namespace quarnel
