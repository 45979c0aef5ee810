/*
 * Checks how FilePath and DirectoryPath split path text into root, components and file name, and
 * how they write it back, in both Windows and Posix styles. Most cases are table rows: each is
 * parsed once and every accessor is compared with the row, labelled by its input in UTF-8. Other
 * tests check the trailing separator, joining a relative target onto a base directory with
 * AppendRelative, and that CurrentDirectory matches getcwd.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/DirectoryPath.h"
#include "config/FilePath.h"
#include "text/Conversion.h"

namespace quarnel {
namespace {

// The components joined with "|", so a table row can state them in one text.
WideString Joined(const std::vector<WideString>& components) {
    // Adds the separator only once the text is not empty, so {"work", "out"} gives "work|out" and
    // an empty list gives "", which the rows use for "no components".
    WideString text;
    for (const WideString& component : components) {
        if (!text.IsEmpty()) {
            text.push_back(u'|');
        }
        text.Append(component);
    }
    return text;
}

// One expected value per accessor; components is in Joined form, and directory and fullPath are in
// the style's own separator.
struct ParseCase {
    PathStyle style;
    const char16_t* text;
    const char16_t* root;
    bool isAbsolute;
    const char16_t* components;
    const char16_t* fileName;
    const char16_t* stem;
    const char16_t* extension;
    const char16_t* directory;  // ToString without trailing separator
    const char16_t* fullPath;
};

// One-letter aliases keep each table row on one or two lines.
constexpr PathStyle W = PathStyle::Windows;
constexpr PathStyle P = PathStyle::Posix;

// Points to note in the rows: "C:out\\x.exe" has root "C:" but is not absolute, while
// "\\setup.exe" is absolute with no root. "//server/share" becomes root "\\\\server" with "share"
// as a component. Posix treats '\\' as an ordinary character, so "C:\\x.exe" is one file name. A
// leading dot gives an empty stem, as in ".profile", and a trailing dot gives an empty extension,
// as in "setup.". ".." removes the component before it, while "." stays.
TEST(FilePathTest, ParsesAndComposes) {
    const ParseCase cases[] = {
        // style, text, root, absolute, components, file name, stem, extension, directory, full
        {W, u"C:\\work\\out\\setup.exe", u"C:", true, u"work|out", u"setup.exe", u"setup", u"exe",
         u"C:\\work\\out", u"C:\\work\\out\\setup.exe"},
        {W, u"C:/work//out/", u"C:", true, u"work|out", u"", u"", u"", u"C:\\work\\out",
         u"C:\\work\\out\\"},
        {W, u"\\\\server\\share\\x.msi", u"\\\\server", true, u"share", u"x.msi", u"x", u"msi",
         u"\\\\server\\share", u"\\\\server\\share\\x.msi"},
        {W, u"//server/share/x.msi", u"\\\\server", true, u"share", u"x.msi", u"x", u"msi",
         u"\\\\server\\share", u"\\\\server\\share\\x.msi"},
        {W, u"C:\\setup.exe", u"C:", true, u"", u"setup.exe", u"setup", u"exe", u"C:\\",
         u"C:\\setup.exe"},
        {W, u"\\setup.exe", u"", true, u"", u"setup.exe", u"setup", u"exe", u"\\", u"\\setup.exe"},
        {W, u"setup", u"", false, u"", u"setup", u"setup", u"", u"", u"setup"},
        {W, u"archive.tar.gz", u"", false, u"", u"archive.tar.gz", u"archive.tar", u"gz", u"",
         u"archive.tar.gz"},
        {W, u"dir\\.profile", u"", false, u"dir", u".profile", u"", u"profile", u"dir",
         u"dir\\.profile"},
        {W, u"C:out\\x.exe", u"C:", false, u"out", u"x.exe", u"x", u"exe", u"C:out",
         u"C:out\\x.exe"},
        {W, u"a\\b\\..\\c\\f", u"", false, u"a|c", u"f", u"f", u"", u"a\\c", u"a\\c\\f"},
        {W, u"..\\a\\f", u"", false, u"..|a", u"f", u"f", u"", u"..\\a", u"..\\a\\f"},
        {W, u"a\\..\\..\\b\\f", u"", false, u"..|b", u"f", u"f", u"", u"..\\b", u"..\\b\\f"},
        {W, u"out\\setup.", u"", false, u"out", u"setup.", u"setup", u"", u"out", u"out\\setup."},

        {P, u"/work/out/setup.exe", u"", true, u"work|out", u"setup.exe", u"setup", u"exe",
         u"/work/out", u"/work/out/setup.exe"},
        {P, u"/work//out/", u"", true, u"work|out", u"", u"", u"", u"/work/out", u"/work/out/"},
        {P, u"//x/y.bin", u"", true, u"x", u"y.bin", u"y", u"bin", u"/x", u"/x/y.bin"},
        {P, u"/setup.exe", u"", true, u"", u"setup.exe", u"setup", u"exe", u"/", u"/setup.exe"},
        {P, u"C:\\x.exe", u"", false, u"", u"C:\\x.exe", u"C:\\x", u"exe", u"", u"C:\\x.exe"},
        {P, u"a\\b/c", u"", false, u"a\\b", u"c", u"c", u"", u"a\\b", u"a\\b/c"},
        {P, u"setup", u"", false, u"", u"setup", u"setup", u"", u"", u"setup"},
        {P, u"archive.tar.gz", u"", false, u"", u"archive.tar.gz", u"archive.tar", u"gz", u"",
         u"archive.tar.gz"},
        {P, u"home/.profile", u"", false, u"home", u".profile", u"", u"profile", u"home",
         u"home/.profile"},
        {P, u"a/b/../c/f", u"", false, u"a|c", u"f", u"f", u"", u"a/c", u"a/c/f"},
        {P, u"../a/f", u"", false, u"..|a", u"f", u"f", u"", u"../a", u"../a/f"},
        {P, u"a/../../b/f", u"", false, u"..|b", u"f", u"f", u"", u"../b", u"../b/f"},
        {P, u"/a/./b/f", u"", true, u"a|.|b", u"f", u"f", u"", u"/a/./b", u"/a/./b/f"},
        {P, u"a/../b/../f", u"", false, u"", u"f", u"f", u"", u"", u"f"},
        // A ".." after another ".." leads further up and stays...
        {P, u"../../a/f", u"", false, u"..|..|a", u"f", u"f", u"", u"../../a", u"../../a/f"},
        {P, u"../a/../../b/f", u"", false, u"..|..|b", u"f", u"f", u"", u"../../b", u"../../b/f"},
        // ...and once a removal leaves ".." in front, the rest stays as written.
        {P, u"a/../../b/../c/f", u"", false, u"..|b|..|c", u"f", u"f", u"", u"../b/../c",
         u"../b/../c/f"},
        {P, u"", u"", false, u"", u"", u"", u"", u"", u""},
    };
    for (const ParseCase& c : cases) {
        // Each row names its style, so the same text can be read both ways.
        const FilePath path(WideString(c.text), c.style);
        const std::string label = WideToNarrow(WideString(c.text), kUtf8);
        EXPECT_EQ(path.directory().root(), c.root) << label;
        EXPECT_EQ(path.IsAbsolute(), c.isAbsolute) << label;
        EXPECT_EQ(Joined(path.directory().components()), c.components) << label;
        EXPECT_EQ(path.fileName(), c.fileName) << label;
        EXPECT_EQ(path.stem(), c.stem) << label;
        EXPECT_EQ(path.extension(), c.extension) << label;
        // Without the trailing separator a bare root still keeps its own, so the rows expect
        // "C:\\" and "/" rather than "C:" and "".
        EXPECT_EQ(path.directory().ToString(false), c.directory) << label;
        // An empty file name leaves the separator at the end: "C:/work//out/" becomes
        // "C:\\work\\out\\", with the doubled '/' merged.
        EXPECT_EQ(path.FullPath(), c.fullPath) << label;
    }
}

// "setup" and "setup." must both end as "setup.exe", so the trailing dot is not doubled. The path
// is built without a style, and the test expects '/' in its output.
TEST(FilePathTest, SetExtensionRebuildsTheFileName) {
    for (const char16_t* text : {u"out/setup", u"out/setup."}) {
        FilePath path{WideString(text)};
        path.SetExtension(u"exe");
        EXPECT_EQ(path.fileName(), u"setup.exe");
        EXPECT_EQ(path.FullPath(), u"out/setup.exe");
    }
}

// The separator is added unless the text already ends in one ("C:\\", "/"). An empty directory
// stays empty, and a Windows "a/b" is also rewritten to "a\\b\\".
TEST(DirectoryPathTest, TrailingSeparatorIsAddedOnce) {
    const struct {
        PathStyle style;
        const char16_t* text;
        const char16_t* withSeparator;
    } cases[] = {
        {P, u"/a/b", u"/a/b/"}, {P, u"/", u"/"},        {P, u"", u""},
        {P, u"a", u"a/"},       {W, u"C:", u"C:\\"},    {W, u"\\\\srv", u"\\\\srv\\"},
        {W, u"C:\\", u"C:\\"},  {W, u"a/b", u"a\\b\\"},
    };
    for (const auto& c : cases) {
        DirectoryPath directory(c.style);
        // Parse goes into a directory whose style was set first, so the case's style decides how
        // the text is split.
        directory.Parse(c.text);
        EXPECT_EQ(directory.ToString(true), c.withSeparator)
            << WideToNarrow(WideString(c.text), kUtf8);
    }
}

// Resolving a relative target the way the configure run does: the target's directory joins the
// current one, unless it names another root.
TEST(DirectoryPathTest, AppendRelative) {
    // accepted is AppendRelative's result, and resolved is the full path of the base plus the
    // target's file name after the call.
    const struct {
        PathStyle style;
        const char16_t* base;
        const char16_t* target;
        bool accepted;
        const char16_t* resolved;
    } cases[] = {
        {W, u"C:\\a\\b", u"..\\x.exe", true, u"C:\\a\\b\\..\\x.exe"},
        {W, u"C:\\work", u"C:out\\x.exe", true, u"C:\\work\\out\\x.exe"},
        {W, u"c:\\work", u"C:out\\x.exe", true, u"c:\\work\\out\\x.exe"},
        {W, u"D:\\work", u"C:out\\x.exe", false, u"D:\\work\\x.exe"},
        {W, u"C:\\work", u"\\x.exe", false, u"C:\\work\\x.exe"},
        {W, u"C:\\work", u"out\\setup", true, u"C:\\work\\out\\setup"},
        {P, u"/a/b", u"../x.exe", true, u"/a/b/../x.exe"},
        {P, u"/work", u"out/new/setup.bin", true, u"/work/out/new/setup.bin"},
        {P, u"/work", u"/other/x", false, u"/work/x"},
        {P, u"/", u"x", true, u"/x"},
    };
    // Rejected rows show that the base stays as it was and only the file name is joined:
    // "D:\\work" with "C:out\\x.exe" gives "D:\\work\\x.exe". Drive letters are compared without
    // regard to case ("c:" accepts "C:"), and a leading ".." is appended, not collapsed.
    for (const auto& c : cases) {
        DirectoryPath directory(c.style);
        directory.Parse(c.base);
        const FilePath target(WideString(c.target), c.style);
        EXPECT_EQ(directory.AppendRelative(target.directory()), c.accepted)
            << WideToNarrow(WideString(c.target), kUtf8);
        // FilePath(directory, fileName) puts the two back together, so this shows the directory
        // that AppendRelative left.
        EXPECT_EQ(FilePath(directory, target.fileName()).FullPath(), c.resolved)
            << WideToNarrow(WideString(c.target), kUtf8);
    }
}

TEST(DirectoryPathTest, CurrentDirectoryIsTheProcessOne) {
    char buffer[4096];
    // ASSERT stops the test when getcwd fails, for example when the path does not fit in 4096
    // bytes, so the comparison never reads an unset buffer.
    ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
    const DirectoryPath current = DirectoryPath::CurrentDirectory();
    EXPECT_TRUE(current.isAbsolute());
    // The process path is decoded as UTF-8 and compared without the trailing separator.
    EXPECT_EQ(current.ToString(false), Utf8ToWide(buffer));
}

}  // namespace
}  // namespace quarnel
