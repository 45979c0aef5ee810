// The quarnel executable as its callers see it: a process started in a folder of its own, judged
// by its exit status (8 bits: -5 arrives as 251, -6 as 250), its output and the files it leaves.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/EmbeddedConfiguration.h"
#include "platform/ResourceContainer.h"
#include "platform/ResourceUpdater.h"
#include "support/TemporaryFolder.h"
#include "text/Conversion.h"

namespace quarnel {
namespace {

using testing::ModeOf;
using testing::ReadFile;
using testing::TemporaryFolder;
using testing::WriteFile;

constexpr int kConfigureFailed = 251;      // -5
constexpr int kCommandLineRejected = 250;  // -6

struct Outcome {
    // Stays -1 also when the pipe or fork fails.
    int status = -1;     // the exit status, or -1 when the process did not exit normally
    std::string output;  // standard output and standard error together
};

// Runs `program` with `arguments` in `folder`, without a display, and waits for it.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder) {
    int pipeFds[2];
    // Without a pipe no child is started and the default Outcome is returned.
    if (::pipe(pipeFds) != 0) {
        return {};
    }
    // The child sends both output streams into the pipe and removes the display variables, so a
    // wizard run meets no display; it exits with 127 if chdir or execv fails.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        // argv starts with the program path and ends with the null pointer execv requires.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        if (::chdir(folder.c_str()) == 0) {
            ::execv(program.c_str(), argv.data());
        }
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent closed its write end before this, otherwise read would never see end of file.
    Outcome outcome;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        outcome.output.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    // A failed fork returns -1, which the child > 0 check catches; status then stays -1.
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        outcome.status = WEXITSTATUS(status);
    }
    return outcome;
}

// The arguments follow the order /configure, target, product, platform, language.
std::vector<std::string> Configure(const std::string& target, const std::string& product,
                                   const std::string& platform, const std::string& language) {
    return {"/configure", "targetFile=" + target, "productId=" + product, "platform=" + platform,
            "language=" + language};
}

struct Values {
    std::u16string product, platform, language;
    bool operator==(const Values& other) const {
        return product == other.product && platform == other.platform && language == other.language;
    }
};

Values StampedValues(const std::string& file) {
    // Reads the three embedded configuration values from the file's resources.
    const ResourceMap resources = ReadResources(file);
    return {EmbeddedValueOf(resources, kProductAndEditionName),
            EmbeddedValueOf(resources, kPlatformName), EmbeddedValueOf(resources, kLanguageName)};
}

// gtest uses this to print Values in failure messages, as UTF-8.
void PrintTo(const Values& values, std::ostream* out) {
    *out << WideToNarrow(values.product, kUtf8) << ", " << WideToNarrow(values.platform, kUtf8)
         << ", " << WideToNarrow(values.language, kUtf8);
}

size_t EntriesIn(const std::string& folder) {
    // Counts direct entries only, not entries in subfolders.
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

class QuarnelExecutableTest : public ::testing::Test {
  protected:
    // QUARNEL_EXECUTABLE is the path of the generic program; each test gets a fresh temporary
    // folder.
    const std::string generic_ = QUARNEL_EXECUTABLE;
    TemporaryFolder folder_;
};

TEST_F(QuarnelExecutableTest, TheGenericExecutableCarriesThePlaceholders) {
    EXPECT_EQ(StampedValues(generic_), (Values{u"TD::Z", u"win32", u"en"}));
    const ResourceMap resources = ReadResources(generic_);
    // Exactly the three configuration resources. Each holds UTF-16 plus a two-byte terminator:
    // TD::Z has 5 units, giving 12 bytes, and en gives 6.
    EXPECT_EQ(resources.size(), 3U);
    EXPECT_EQ(resources.at({40, kProductAndEditionName, 1033}).size(), 12U);
    EXPECT_EQ(resources.at({40, kLanguageName, 1033}).size(), 6U);
}

// A relative target with a missing folder is placed below the current directory and gets ".exe";
// the copy is a working program that answers a rejected command line with -6.
TEST_F(QuarnelExecutableTest, ConfigureRunStampsARelativeTarget) {
    // "out/setup" resolves against the folder RunProgram changes into, and the missing "out" is
    // created.
    const Outcome outcome =
        RunProgram(generic_, Configure("out/setup", "PRD::ED", "WIN64", "de"), folder_.path());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "");
    const std::string copy = folder_ / "out/setup.exe";
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(EntriesIn(folder_ / "out"), 1U) << "nothing else written";
    EXPECT_EQ(StampedValues(copy), (Values{u"PRD::ED", u"WIN64", u"de"}));
    const ResourceMap resources = ReadResources(copy);
    // PRD::ED has 7 units, giving 16 bytes, and WIN64 has 5, giving 12.
    EXPECT_EQ(resources.at({40, kProductAndEditionName, 1033}).size(), 16U);
    EXPECT_EQ(resources.at({40, kPlatformName, 1033}).size(), 12U);
    EXPECT_EQ(resources.at({40, kLanguageName, 1033}).size(), 6U);
    // The copy takes the generic program's permission bits.
    EXPECT_EQ(ModeOf(copy), ModeOf(generic_));

    // The stamped copy is itself runnable and rejects the bogus switch with 250 and no output.
    const Outcome rejected = RunProgram(copy, {"/bogus"}, folder_.path());
    EXPECT_EQ(rejected.status, kCommandLineRejected);
    EXPECT_EQ(rejected.output, "");
}

TEST_F(QuarnelExecutableTest, TargetNamesAndValuesAsGiven) {
    const struct {
        const char* target;
        const char* written;
    } cases[] = {
        {"setup.bin", "setup.bin"},
        {"setup.", "setup.exe"},
        {"a/../b/setup", "b/setup.exe"},
        {"\"quoted.exe\"", "quoted.exe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            RunProgram(generic_, Configure(c.target, "P::E", "x64", "DE"), folder_.path()).status,
            0)
            << c.target;
        EXPECT_EQ(StampedValues(folder_ / c.written), (Values{u"P::E", u"x64", u"DE"})) << c.target;
    }
    const std::string absolute = folder_ / "new1/new2/abs";
    // Run from "/" to show that an absolute target does not depend on the current directory, and
    // that both missing folders are created.
    EXPECT_EQ(RunProgram(generic_, Configure(absolute, "P::E", "x64", "ja"), "/").status, 0);
    EXPECT_EQ(StampedValues(absolute + ".exe"), (Values{u"P::E", u"x64", u"ja"}));
}

// On Linux arguments and file names are bytes: ones that are not UTF-8 reach the file system and
// the stamp unchanged, and a current directory with such a name is where a relative target goes.
TEST_F(QuarnelExecutableTest, BytesThatAreNotUtf8AreKept) {
    const std::string latin1Folder = folder_ / "d\xE9p\xF4t";
    ASSERT_TRUE(std::filesystem::create_directory(latin1Folder));
    const Outcome outcome = RunProgram(
        generic_, Configure("caf\xE9", "P\xE9::\xFF", "x\x80", "d\xC3\xA9"), latin1Folder);
    EXPECT_EQ(outcome.status, 0);
    // The folder holds only the Latin-1 folder, so the target was not written beside it under a
    // re-encoded name.
    EXPECT_EQ(EntriesIn(folder_.path()), 1U) << "no new folder beside the current one";
    ASSERT_EQ(EntriesIn(latin1Folder), 1U);
    const std::string copy = latin1Folder + "/caf\xE9.exe";
    ASSERT_TRUE(std::filesystem::exists(copy));
    const Values stamped = StampedValues(copy);
    // Bytes that are not UTF-8 become U+DC00 plus the byte, so 0xE9 becomes U+DCE9, while the
    // valid sequence "d\xC3\xA9" decodes to é. WideToSystemBytes restores the original bytes.
    EXPECT_EQ(stamped, (Values{u"P\xDCE9::\xDCFF", u"x\xDC80", u"d\u00E9"}));
    EXPECT_EQ(WideToSystemBytes(stamped.product), "P\xE9::\xFF");
    EXPECT_EQ(WideToSystemBytes(stamped.platform), "x\x80");
}

TEST_F(QuarnelExecutableTest, AReadOnlyTargetIsReplaced) {
    const std::string target = folder_ / "setup.exe";
    WriteFile(target, "an older download");
    // The older file is made read-only (0444) to show the target is still replaced and ends with
    // the generic mode.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    EXPECT_EQ(RunProgram(generic_, Configure("setup.exe", "PRD::ED", "WIN64", "fr"), folder_.path())
                  .status,
              0);
    EXPECT_EQ(StampedValues(target), (Values{u"PRD::ED", u"WIN64", u"fr"}));
    EXPECT_EQ(ModeOf(target), ModeOf(generic_));
}

// A configured copy configures further copies: the three values change, every other resource
// stays, and stamping the placeholders back gives the generic file byte for byte.
TEST_F(QuarnelExecutableTest, AConfiguredCopyCanBeReconfigured) {
    const std::string first = folder_ / "first.exe";
    ASSERT_EQ(RunProgram(generic_, Configure(first, "A::B", "p1", "es"), folder_.path()).status, 0);
    {
        ResourceUpdater updater;
        ASSERT_TRUE(updater.Begin(first));
        ASSERT_TRUE(updater.Add(3, u"ICON", 0, "icon", 4));
    }
    const std::string second = folder_ / "second.exe";
    // Running a configured copy stamps new values and carries the extra icon into second.
    ASSERT_EQ(RunProgram(first, Configure(second, "C::D", "p2", "ja"), folder_.path()).status, 0);
    EXPECT_EQ(StampedValues(second), (Values{u"C::D", u"p2", u"ja"}));
    const ResourceMap resources = ReadResources(second);
    ASSERT_EQ(resources.count({3, u"ICON", 0}), 1U);
    EXPECT_EQ(resources.at({3, u"ICON", 0}), (ResourceData{'i', 'c', 'o', 'n'}));

    // second, which carries the icon, writes the placeholders into first; the last check shows
    // first still has the icon.
    ASSERT_EQ(RunProgram(second, Configure(first, "TD::Z", "win32", "en"), folder_.path()).status,
              0);
    // A generic copy stamped with its own placeholders replaces second and must equal the generic
    // file byte for byte.
    ASSERT_EQ(
        RunProgram(generic_, Configure(second, "TD::Z", "win32", "en"), folder_.path()).status, 0);
    EXPECT_EQ(ReadFile(second), ReadFile(generic_));
    EXPECT_EQ(ReadResources(first).count({3, u"ICON", 0}), 1U);
}

TEST_F(QuarnelExecutableTest, AnUnwritableTargetFails) {
    // A regular file where a folder is needed makes creating the target's folders fail with 251
    // and no output.
    WriteFile(folder_ / "plain", "a regular file, not a folder");
    const Outcome outcome =
        RunProgram(generic_, Configure("plain/sub/setup.exe", "P::E", "x64", "en"), folder_.path());
    EXPECT_EQ(outcome.status, kConfigureFailed);
    EXPECT_EQ(outcome.output, "");
    // Only "plain" remains; nothing below it was created.
    EXPECT_EQ(EntriesIn(folder_.path()), 1U);
}

TEST_F(QuarnelExecutableTest, RejectedCommandLinesWriteNothing) {
    // Configure without a marker, a missing or empty value, the restart switch and "--configure"
    // are each rejected before anything is written.
    const std::vector<std::vector<std::string>> lines = {
        {"configure", "targetFile=x.exe", "productId=P::E", "platform=x", "language=en"},
        {"/configure", "targetFile=x.exe", "productId=P::E", "platform=x"},
        {"/configure", "targetFile=x.exe", "productId=P::E", "platform=", "language=en"},
        {"/RestartByRestartManager"},
        {"targetFile=x.exe", "--configure"},
    };
    for (const auto& line : lines) {
        const Outcome outcome = RunProgram(generic_, line, folder_.path());
        EXPECT_EQ(outcome.status, kCommandLineRejected) << line.front();
        EXPECT_EQ(outcome.output, "") << line.front();
    }
    EXPECT_EQ(EntriesIn(folder_.path()), 0U);
}

TEST_F(QuarnelExecutableTest, AWizardRunWithoutADisplaySaysSoAndEndsWithoutDetails) {
    const Outcome outcome = RunProgram(generic_, {}, folder_.path());
    // RunProgram removed the display variables, so the wizard run ends with 254 (-2) and the
    // message.
    EXPECT_EQ(outcome.status, 254);  // -2
    EXPECT_EQ(outcome.output,
              "quarnel: no display to show the wizard on (set DISPLAY or WAYLAND_DISPLAY)\n");
    EXPECT_EQ(EntriesIn(folder_.path()), 0U);
}

}  // namespace
}  // namespace quarnel
