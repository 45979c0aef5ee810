/*
 * Checks WideString's splitting, trimming, ASCII-only case folding, handling of embedded zero
 * units and null pointers, number writing and printf-like Format, mostly through case tables that
 * report the failing case's index.
 */
#include "text/WideString.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnel {
namespace {

using Parts = std::vector<WideString>;

TEST(WideStringTest, SplitFollowsDelimitersAndSkipFlag) {
    struct Case {
        const char16_t* text;
        const char16_t* delimiters;
        bool skipEmpty;
        Parts expected;
    };
    // Each unit of the delimiter set splits on its own, so \r\n leaves an empty piece between them
    // when empties are kept; a trailing delimiter adds no final empty piece, empty text gives no
    // parts, and an empty set returns the whole text.
    const Case cases[] = {
        {u"a\r\nb\r\n", u"\r\n", true, {u"a", u"b"}},
        {u"a\r\nb\r\n", u"\r\n", false, {u"a", u"", u"b", u""}},
        {u"\r\n", u"\r\n", true, {}},
        {u"", u"\r\n", false, {}},
        {u",a,,b,", u",", false, {u"", u"a", u"", u"b"}},
        {u",a,,b,", u",", true, {u"a", u"b"}},
        {u"abc", u"", false, {u"abc"}},
        {u"abc", u",", true, {u"abc"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WideString(c.text).Split(c.delimiters, c.skipEmpty), c.expected)
            << "skip=" << c.skipEmpty << " case #" << (&c - cases);
    }
}

TEST(WideStringTest, SplitAtFirstTakesFirstOccurrenceAndKeepsPartsWhenMissing) {
    WideString before(u"old-before");
    WideString after(u"old-after");
    EXPECT_TRUE(WideString(u"TD::Z::X").SplitAtFirst(u"::", before, after));
    EXPECT_EQ(before, u"TD");
    EXPECT_EQ(after, u"Z::X");

    before = u"keep1";
    after = u"keep2";
    // A miss returns false and leaves both outputs untouched.
    EXPECT_FALSE(WideString(u"TDZ").SplitAtFirst(u"::", before, after));
    EXPECT_EQ(before, u"keep1");
    EXPECT_EQ(after, u"keep2");

    // An empty separator matches at position 0, so before is empty and after holds the whole text.
    EXPECT_TRUE(WideString(u"abc").SplitAtFirst(u"", before, after));
    EXPECT_EQ(before, u"");
    EXPECT_EQ(after, u"abc");
}

TEST(WideStringTest, SplitAtMayWriteIntoItself) {
    WideString code(u"TD::Z");
    WideString edition;
    // Passing the source as its own first output must still give both halves intact.
    ASSERT_TRUE(code.SplitAtFirst(u"::", code, edition));
    EXPECT_EQ(code, u"TD");
    EXPECT_EQ(edition, u"Z");
}

TEST(WideStringTest, SplitAtPositionsAndSets) {
    struct Case {
        const char16_t* text;
        int op;  // 0: SplitAtFirstOf, 1: SplitAtLastOf
        const char16_t* set;
        bool found;
        const char16_t* before;
        const char16_t* after;
    };
    // Unlike SplitAtFirst, these put the whole text in before and leave after empty when no unit
    // of the set is found; an empty set never matches.
    const Case cases[] = {
        {u"C:\\dir/sub\\file.exe", 1, u"\\/", true, u"C:\\dir/sub", u"file.exe"},
        {u"C:\\dir/sub\\file.exe", 0, u"\\/", true, u"C:", u"dir/sub\\file.exe"},
        {u"file.exe", 1, u"\\/", false, u"file.exe", u""},
        {u"file.exe", 0, u"", false, u"file.exe", u""},
        {u"dir/", 1, u"/", true, u"dir", u""},
    };
    for (const Case& c : cases) {
        WideString before(u"x");
        WideString after(u"y");
        const WideString text(c.text);
        const bool found = c.op == 0 ? text.SplitAtFirstOf(c.set, before, after)
                                     : text.SplitAtLastOf(c.set, before, after);
        EXPECT_EQ(found, c.found) << "case #" << (&c - cases);
        EXPECT_EQ(before, c.before) << "case #" << (&c - cases);
        EXPECT_EQ(after, c.after) << "case #" << (&c - cases);
    }
    WideString before;
    WideString after;
    // SplitAt drops the unit at the index: index 2 of "ab" is out of range and returns false with
    // before set to the whole text, while index 0 gives an empty before and "b".
    EXPECT_FALSE(WideString(u"ab").SplitAt(2, before, after));
    EXPECT_EQ(before, u"ab");
    EXPECT_TRUE(WideString(u"ab").SplitAt(0, before, after));
    EXPECT_EQ(before, u"");
    EXPECT_EQ(after, u"b");
}

TEST(WideStringTest, FileNameOf) {
    EXPECT_EQ(WideString(u"https://h/p/setup.exe").FileNameOf(), u"setup.exe");
    EXPECT_EQ(WideString(u"a\\b/c\\d").FileNameOf(), u"d");
    // Text with no slash or backslash has no file name, and a trailing separator leaves an empty
    // one.
    EXPECT_EQ(WideString(u"setup.exe").FileNameOf(), u"");
    EXPECT_EQ(WideString(u"https://h/p/").FileNameOf(), u"");
}

TEST(WideStringTest, TrimRemovesRunsButLeavesTextOfOnlyThatUnit) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // Runs of the unit are cut from both ends, but a text made only of that unit, such as two
    // quotes, is left as it is; an inner quote is kept.
    const Case cases[] = {
        {u"\"C:\\x.exe\"", u"C:\\x.exe"},
        {u"\"\"\"a b\"\"", u"a b"},
        {u"\"\"", u"\"\""},
        {u"\"", u"\""},
        {u"", u""},
        {u"a\"b", u"a\"b"},
        {u"\"a", u"a"},
    };
    for (const Case& c : cases) {
        WideString text(c.text);
        text.Trim(u'"');
        EXPECT_EQ(text, c.expected);
    }
}

TEST(WideStringTest, CaseFoldingCoversAsciiLettersOnly) {
    WideString text(u"AbZ\u00C4\u00C9[@");
    text.ToLower();
    EXPECT_EQ(text, u"abz\u00C4\u00C9[@");

    // The second argument true means case-sensitive; only ASCII letters fold, so the accented pair
    // stays unequal, and a null argument counts as empty.
    EXPECT_TRUE(WideString(u"ConFigure").Equals(u"configure", false));
    EXPECT_FALSE(WideString(u"ConFigure").Equals(u"configure", true));
    EXPECT_FALSE(WideString(u"\u00C9").Equals(u"\u00E9", false));
    EXPECT_TRUE(WideString().Equals(nullptr, true));
    EXPECT_FALSE(WideString(u"a").Equals(nullptr, false));
    EXPECT_FALSE(WideString(u"abc").Equals(u"ab", false));
}

TEST(WideStringTest, ZeroUnitsInside) {
    // Assign, Equals and Format's %s stop at the first zero unit, while Append copies all five
    // units, making 1 + 5 = 6.
    const WideString withZero(u"ab\0cd", 5);
    WideString assigned;
    assigned.Assign(withZero);
    EXPECT_EQ(assigned, u"ab");

    WideString appended(u"x");
    appended.Append(withZero);
    EXPECT_EQ(appended.size(), 6u);

    EXPECT_TRUE(withZero.Equals(u"ab", true));

    WideString formatted;
    formatted.Format(u"[%s]", withZero);
    EXPECT_EQ(formatted, u"[ab]");
}

TEST(WideStringTest, NullPointersAreEmptyTexts) {
    // A null pointer is treated as empty text: appending it changes nothing, and assigning it
    // empties the string.
    WideString text(u"abc");
    text.Append(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(text, u"abc");
    text.Assign(static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(text.IsEmpty());
}

TEST(WideStringTest, PredicatesAtTheEdges) {
    EXPECT_FALSE(WideString().EndsWith(u'\0'));
    EXPECT_FALSE(WideString().EndsWith(u'a'));
    EXPECT_TRUE(WideString(u"dir\\").EndsWith(u'\\'));
    EXPECT_TRUE(WideString(u"abc").StartsWith(u""));
    // An empty or null prefix matches any text; a prefix longer than the text never does.
    EXPECT_TRUE(WideString(u"abc").StartsWith(nullptr));
    EXPECT_TRUE(WideString().StartsWith(u""));
    EXPECT_FALSE(WideString(u"ab").StartsWith(u"abc"));
    EXPECT_TRUE(WideString(u"\\\\?\\C:").StartsWith(u"\\\\?\\"));
}

TEST(WideStringTest, AssignNumberWritesPlainDecimal) {
    // INT32_MIN has no positive int32_t counterpart, so it checks that the sign and all digits
    // still come out.
    const std::pair<int32_t, const char16_t*> cases[] = {{0, u"0"},
                                                         {42, u"42"},
                                                         {-1, u"-1"},
                                                         {INT32_MAX, u"2147483647"},
                                                         {INT32_MIN, u"-2147483648"}};
    for (const auto& [number, expected] : cases) {
        WideString text(u"old");
        text.AssignNumber(number);
        EXPECT_EQ(text, expected);
    }
}

TEST(WideStringTest, FormatConversions) {
    WideString text(u"old");
    // %s takes a WideString, a std::u16string or a char16_t pointer, %d takes an int, and %% gives
    // a literal percent sign; a 5000-unit argument must come through whole.
    text.Format(u"%s(%d).%s", WideString(u"setup"), 7, u"exe");
    EXPECT_EQ(text, u"setup(7).exe");
    text.Format(u"100%% of %d", -3);
    EXPECT_EQ(text, u"100% of -3");
    text.Format(u"no conversions");
    EXPECT_EQ(text, u"no conversions");

    const std::u16string longText(5000, u'x');
    text.Format(u"%s", longText);
    EXPECT_EQ(text, longText);
}

// A wrong argument type, too few or too many arguments, an unknown conversion, a lone trailing %
// or a null format each clear the text instead of leaving the old content.
TEST(WideStringTest, FormatMismatchLeavesContentEmpty) {
    WideString text(u"old");
    text.Format(u"%d", u"text");
    EXPECT_TRUE(text.IsEmpty());
    text = u"old";
    text.Format(u"%s %s", u"one");
    EXPECT_TRUE(text.IsEmpty());
    text = u"old";
    text.Format(u"%s", u"one", 2);
    EXPECT_TRUE(text.IsEmpty());
    text = u"old";
    text.Format(u"%x", 2);
    EXPECT_TRUE(text.IsEmpty());
    text = u"old";
    text.Format(u"trailing %");
    EXPECT_TRUE(text.IsEmpty());
    text = u"old";
    text.Format(nullptr);
    EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
}  // namespace quarnel
