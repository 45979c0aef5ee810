/*
 * Checks two readers of system details: ReadOsPrettyName takes PRETTY_NAME from the first listed
 * file that has one and undoes double quotes, single quotes, backslash escapes, surrounding blanks
 * and CRLF endings, or gives an empty string when no file names one; ReadKernelInfo fills in the
 * kernel release and machine.
 */
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace quarnel {
namespace {

TEST(SystemInfoTest, PrettyNameOfTheFirstFileThatNamesOne) {
    // The process id in the folder name keeps test runs that overlap from sharing files.
    const auto folder =
        std::filesystem::temp_directory_path() / ("quarnel-os-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::pair<const char*, const char*> files[] = {
        {"quoted", "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n"},
        {"single", "PRETTY_NAME='Tools & \"More\"'\n"},
        {"escaped", "PRETTY_NAME=\"Say \\\"hi\\\"\"\n"},
        {"bare", "PRETTY_NAME=Plain\n"},
        {"crlf", "  PRETTY_NAME=\"Written on Windows\" \r\n"},
        {"none", "NAME=Other\n"},
    };
    for (const auto& [name, content] : files) {
        std::ofstream(folder / name) << content;
    }
    // Short names become paths inside the folder, so "missing" names a file that was never
    // written.
    auto read = [&](std::vector<std::string> names) {
        for (std::string& name : names) {
            name = (folder / name).string();
        }
        return ReadOsPrettyName(names);
    };
    EXPECT_EQ(read({"quoted"}), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(read({"single"}), "Tools & \"More\"");
    EXPECT_EQ(read({"escaped"}), "Say \"hi\"");
    // "missing" cannot be opened and "none" holds no PRETTY_NAME, so the answer comes from the
    // third file, "bare".
    EXPECT_EQ(read({"missing", "none", "bare"}), "Plain");
    EXPECT_EQ(read({"crlf"}), "Written on Windows");
    // When no file names one, the result is an empty string rather than a failure.
    EXPECT_EQ(read({"missing", "none"}), "");
    std::filesystem::remove_all(folder);
}

TEST(SystemInfoTest, KernelNamesAreRead) {
    const KernelInfo kernel = ReadKernelInfo();
    EXPECT_FALSE(kernel.release.empty());
    EXPECT_FALSE(kernel.machine.empty());
}

}  // namespace
}  // namespace quarnel
