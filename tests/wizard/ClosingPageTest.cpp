/*
 * Tests how the closing page address is built from a base address, a download id, a status and a
 * code, and that OpenClosingPage launches it through a fake xdg-open placed first on PATH. The
 * fake script appends its argument count and first argument to a log, so the log shows how many
 * launches happened and exactly what each received.
 */
#include "wizard/ClosingPage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../service/DevServiceProcess.h"
#include "text/Conversion.h"

namespace quarnel {
namespace {

using testing::ReadFile;
using testing::TemporaryFolder;

TEST(ClosingPageAddress, ValuesGoInUnchanged) {
    const WideString id(u"0123abcd-0000-4000-8000-00000000beef");
    const struct {
        const char16_t* base;
        const char16_t* code;
        const char16_t* expected;
    } cases[] = {
        {u"https://b/p", u"AB::C",
         u"https://b/p?DownloadId=0123abcd-0000-4000-8000-00000000beef&status=Ok&ProductCode=AB"
         u"&EditionCode=C"},
        {u"B", u"ABC",
         u"B?DownloadId=0123abcd-0000-4000-8000-00000000beef&status=Ok&ProductCode="
         u"&EditionCode="},
        {u"B", u"A::B::C",
         u"B?DownloadId=0123abcd-0000-4000-8000-00000000beef&status=Ok"
         u"&ProductCode=A&EditionCode=B::C"},
        {u"https://b/p?x=1 2&é", u"A::B",
         u"https://b/p?x=1 2&é?DownloadId=0123abcd-0000-4000-8000-00000000beef&status=Ok"
         u"&ProductCode=A&EditionCode=B"},
    };
    // The code is split at its first "::" into product and edition; with no "::" both are empty.
    // The base is used as given, even when it already has a query.
    for (const auto& c : cases) {
        EXPECT_EQ(ClosingPageAddress(c.base, id, u"Ok", c.code), WideString(c.expected));
    }
}

// The page opens once per process, only for web addresses, through xdg-open with the address as
// its one argument.
TEST(OpenClosingPage, OpensOnlyWebAddressesAndOnlyOnce) {
    TemporaryFolder folder;
    const auto log = folder.Path() / "opened.txt";
    std::ofstream(folder.Path() / "xdg-open")
        << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << log.string() << "'\n";
    std::filesystem::permissions(folder.Path() / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (folder.Path().string() + ":" + path).c_str(), 1);
    // Clears the once-per-process flag so this test starts as if nothing had been opened.
    ForgetClosingPageForTesting();

    // Empty, ftp and file addresses are refused.
    OpenClosingPage(u"", u"id", u"Ok", u"A::B");
    OpenClosingPage(u"ftp://host/page", u"id", u"Ok", u"A::B");
    OpenClosingPage(u"file:///etc/passwd#", u"id", u"Ok", u"A::B");
    EXPECT_FALSE(ClosingPageOpened());
    // The scheme matches regardless of case, and spaces and shell syntax reach xdg-open as one
    // argument.
    OpenClosingPage(u"HTTPS://host/a b;$(touch x)", u"id", u"Failed", u"A::B");
    EXPECT_TRUE(ClosingPageOpened());
    // A second call opens nothing; the log must hold a single line.
    OpenClosingPage(u"https://host/second", u"id", u"Ok", u"A::B");
    setenv("PATH", path.c_str(), 1);

    // The launch is not awaited, so the test polls up to 5 seconds for the log and then waits 200
    // ms more to catch any late second launch.
    for (int attempt = 0; attempt < 500 && !std::filesystem::exists(log); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ReadFile(log),
              "1|HTTPS://host/a b;$(touch x)?DownloadId=id&status=Failed&ProductCode=A"
              "&EditionCode=B\n");
    // No file named x means the $(touch x) text was never run by a shell.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "x"));
}

}  // namespace
}  // namespace quarnel
