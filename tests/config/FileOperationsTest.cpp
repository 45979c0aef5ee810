/*
 * Tests the file helpers a configure run needs: creating a target's missing parent folders, making
 * a single folder, and copying a program to its target. Paths are converted from UTF-8 to
 * WideString. The cases fix the rules: existing folders count as success, and a path with no
 * parent or the root fails. A regular file in the way fails without creating anything. A copy
 * replaces even a read-only target, takes the source's mode and leaves no temporary file.
 */
#include "config/FileOperations.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TemporaryFolder.h"
#include "text/Conversion.h"

namespace quarnel {
namespace {

using testing::ModeOf;
using testing::ReadFile;
using testing::TemporaryFolder;
using testing::WriteFile;

WideString Wide(const std::string& path) {
    // Converts the UTF-8 test path into the WideString the helpers take.
    return Utf8ToWide(path);
}

TEST(FileOperationsTest, CreateParentDirectoriesCreatesTheMissingOnes) {
    TemporaryFolder folder;
    const std::string file = folder / "new1/new2/file.exe";
    EXPECT_TRUE(CreateParentDirectories(Wide(file)));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "new1/new2"));
    // Only the folders are created, never the file itself.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(CreateParentDirectories(Wide(file))) << "existing directories count as success";
}

TEST(FileOperationsTest, CreateParentDirectoriesRefuses) {
    TemporaryFolder folder;
    WriteFile(folder / "plain", "x");
    // A bare file name has no parent to create, so the call fails.
    EXPECT_FALSE(CreateParentDirectories(u"file.exe")) << "no directory part";
    EXPECT_FALSE(CreateParentDirectories(u"/")) << "the root is its own directory";
    // "plain" is a regular file, so no folder can be made below it, and the check below shows
    // nothing was created.
    EXPECT_FALSE(CreateParentDirectories(Wide(folder / "plain/sub/file.exe")));
    EXPECT_FALSE(std::filesystem::exists(folder / "plain/sub"));
}

TEST(FileOperationsTest, MakeDirectory) {
    TemporaryFolder folder;
    EXPECT_TRUE(MakeDirectory(Wide(folder / "d")));
    EXPECT_TRUE(MakeDirectory(Wide(folder / "d"))) << "already there";
    // MakeDirectory creates one level only; a missing parent makes it fail.
    EXPECT_FALSE(MakeDirectory(Wide(folder / "missing/d")));
}

TEST(FileOperationsTest, CopyReplacesAReadOnlyTargetAndKeepsTheSourceMode) {
    TemporaryFolder folder;
    const std::string source = folder / "source";
    const std::string target = folder / "out/deeper/target.exe";
    WriteFile(source, "new program");
    // The unusual mode 0751 shows that the copy takes the source's mode.
    ASSERT_EQ(::chmod(source.c_str(), 0751), 0);

    ASSERT_TRUE(CopyFileTo(Wide(source), Wide(target)));
    EXPECT_EQ(ReadFile(target), ReadFile(source));
    EXPECT_EQ(ModeOf(target), 0751);

    WriteFile(source, "newer program, longer than before");
    // With the target read-only and the source longer, the copy still replaces it completely and
    // resets its mode to 0751.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    ASSERT_TRUE(CopyFileTo(Wide(source), Wide(target)));
    EXPECT_EQ(ReadFile(target), ReadFile(source));
    EXPECT_EQ(ModeOf(target), 0751);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "out/deeper"), {}), 1)
        << "no temporary file left behind";
}

TEST(FileOperationsTest, CopyFailures) {
    TemporaryFolder folder;
    const std::string source = folder / "source";
    WriteFile(source, "program");
    WriteFile(folder / "target", "old");
    // A missing source leaves the existing target unchanged.
    EXPECT_FALSE(CopyFileTo(Wide(folder / "missing"), Wide(folder / "target")));
    EXPECT_EQ(ReadFile(folder / "target"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // A target below a regular file cannot be created.
    EXPECT_FALSE(CopyFileTo(Wide(source), Wide(folder / "source/under/a/file")));
    EXPECT_FALSE(CopyFileTo(Wide(folder.path()), Wide(folder / "copy"))) << "not a file";
    ASSERT_TRUE(std::filesystem::create_directory(folder / "dir"));
    // A folder can be neither the source nor the target.
    EXPECT_FALSE(CopyFileTo(Wide(source), Wide(folder / "dir"))) << "target is a directory";
}

TEST(FileOperationsTest, CopyOntoItselfKeepsTheFile) {
    TemporaryFolder folder;
    const std::string source = folder / "source";
    WriteFile(source, "program");
    // Copying a file onto itself succeeds and leaves its contents intact.
    EXPECT_TRUE(CopyFileTo(Wide(source), Wide(source)));
    EXPECT_EQ(ReadFile(source), (std::vector<uint8_t>{'p', 'r', 'o', 'g', 'r', 'a', 'm'}));
}

}  // namespace
}  // namespace quarnel
