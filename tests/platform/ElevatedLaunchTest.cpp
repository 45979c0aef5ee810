/*
 * Tests RunElevated and ResolveElevationRoute with shell scripts written into a temporary folder
 * and handed to the launcher as read-only descriptors. The returned code and the file a script
 * writes show how it was started. The direct route is checked for exit codes, deaths by signal,
 * unrunnable files and exact argument passing. The pkexec route is checked by putting a script
 * named pkexec first on PATH that records its arguments and then either exits with a chosen code
 * or runs them.
 */
#include "platform/ElevatedLaunch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/ScopedFd.h"
#include "support/ShellScript.h"
#include "support/TemporaryFolder.h"

namespace quarnel {
namespace {

using testing::TextOf;
using testing::WriteShellScript;

class ElevatedLaunchTest : public ::testing::Test {
  protected:
    // A read-only descriptor of a script with `body`, as the launcher is given it.
    int Program(const std::string& body) {
        // count_ gives each script its own name, program1, program2 and so on, and
        // ProgramsTheKernelCannotRunAreFailedLaunches rebuilds the newest path from it; program_
        // keeps only the newest descriptor.
        const std::string path =
            WriteShellScript(folder_ / ("program" + std::to_string(++count_)), body);
        program_.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        return program_.get();
    }
    // A script that records its argument count, its arguments and its effective uid.
    int RecordingProgram() {
        // The record holds the argument count, each argument on its own line, then the uid, so the
        // single argument DOWNLOAD_ID=42 gives 1, DOWNLOAD_ID=42 and the uid.
        return Program("{ echo $#; printf '%s\\n' \"$@\"; id -u; } > " + Record() + "\nexit 0");
    }
    std::string Record() const { return folder_ / "record"; }

    testing::TemporaryFolder folder_;
    ScopedFd program_;
    int count_ = 0;
};

TEST_F(ElevatedLaunchTest, DirectRouteReportsTheExitStatusOrAFailedLaunch) {
    // Exit codes come back unchanged, 126 and 255 included; a script ended by a signal yields
    // kLaunchFailed.
    const struct {
        const char* body;
        uint32_t code;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 7", 7},
        {"exit 42", 42},
        {"exit 126", 126},
        {"exit 255", 255},
        {"kill -KILL $$", kLaunchFailed},
        {"kill -TERM $$; sleep 5", kLaunchFailed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunElevated(Program(c.body), "DOWNLOAD_ID=x", ElevationRoute::Direct), c.code)
            << c.body;
    }
}

TEST_F(ElevatedLaunchTest, DirectRoutePassesExactlyOneArgumentUntouchedByAnyShell) {
    // Spaces, a semicolon, a command substitution, quotes and a star: a shell parsing this would
    // split it or run touch and create the marker.
    const std::string argument = "DOWNLOAD_ID=a b;$(touch " + (folder_ / "marker") + ")'\"*";
    ASSERT_EQ(RunElevated(RecordingProgram(), argument, ElevationRoute::Direct), 0u);
    EXPECT_EQ(TextOf(Record()), "1\n" + argument + "\n" + std::to_string(::geteuid()));
    EXPECT_EQ(testing::ModeOf(folder_ / "marker"), -1);
}

TEST_F(ElevatedLaunchTest, ProgramsTheKernelCannotRunAreFailedLaunches) {
    const std::string junk = folder_ / "junk";
    testing::WriteFile(junk, std::string("\x01\x02 not a program"));
    ::chmod(junk.c_str(), 0700);
    ScopedFd junkFd(::open(junk.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(RunElevated(junkFd.get(), "x", ElevationRoute::Direct), kLaunchFailed);

    const int program = Program("exit 0");
    // Program did not bump count_ again, so this is the path of the script just opened.
    const std::string path = folder_ / ("program" + std::to_string(count_));
    ScopedFd writer(::open(path.c_str(), O_WRONLY | O_CLOEXEC));  // the kernel runs no open writer
    EXPECT_EQ(RunElevated(program, "x", ElevationRoute::Direct), kLaunchFailed);
    EXPECT_EQ(RunElevated(-1, "x", ElevationRoute::Direct), kLaunchFailed);
}

// pkexec itself cannot be exercised unattended; a stand-in first on PATH records what it was
// given and either ends as pkexec does when it starts nothing, or runs the command as pkexec would.
class PkexecRouteTest : public ElevatedLaunchTest {
  protected:
    // The folder goes first on PATH so its pkexec script is found, and the display variables get
    // fixed values with WAYLAND_DISPLAY removed, so the expected argument list is known exactly.
    void SetUp() override {
        const char* path = ::getenv("PATH");
        savedPath_ = path != nullptr ? path : "";
        ::setenv("PATH", (folder_.path() + ":" + savedPath_).c_str(), 1);
        ::setenv("DISPLAY", ":7", 1);
        ::setenv("XAUTHORITY", "/home/someone/.Xauthority", 1);
        ::unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override { ::setenv("PATH", savedPath_.c_str(), 1); }

    // `ending`: "exit N" to end like pkexec without starting anything, or empty to run the command.
    void StandIn(const std::string& ending) {
        // The script writes each argument it got on its own line, then either ends with `ending`
        // or execs those arguments as a command.
        WriteShellScript(folder_ / "pkexec", "printf '%s\\n' \"$@\" > " +
                                                 (folder_ / "pkexec-args") + "\n" +
                                                 (ending.empty() ? "exec \"$@\"" : ending));
    }
    std::string PkexecArguments() const { return TextOf(folder_ / "pkexec-args"); }

    std::string savedPath_;
};

TEST_F(PkexecRouteTest, PassesEnvTheSetDisplayVariablesAndTheProgramByThisProcesssDescriptor) {
    StandIn("");
    const int program = RecordingProgram();
    ASSERT_EQ(RunElevated(program, "DOWNLOAD_ID=42", ElevationRoute::Pkexec), 0u);
    // The program reaches pkexec as a path under /proc of this process, not by the script's own
    // file name.
    const std::string descriptor =
        "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(program);
    EXPECT_EQ(PkexecArguments(), "env\nDISPLAY=:7\nXAUTHORITY=/home/someone/.Xauthority\n" +
                                     descriptor + "\nDOWNLOAD_ID=42");
    EXPECT_EQ(TextOf(Record()), "1\nDOWNLOAD_ID=42\n" + std::to_string(::geteuid()));
}

// Exit 126 from pkexec means refused and 127 a failed launch; once the program runs, its own code
// passes through, and a kill of either pkexec or the program yields kLaunchFailed.
TEST_F(PkexecRouteTest, MapsPkexecsOwnEndingsAndPassesTheProgramsStatus) {
    const struct {
        const char* standInEnding;
        const char* program;
        uint32_t code;
    } cases[] = {
        {"exit 126", "exit 0", kElevationRefused},  // the user dismissed the dialog
        {"exit 127", "exit 0", kLaunchFailed},      // not authorised
        {"", "exit 42", 42},
        {"", "exit 3", 3},
        {"", "kill -KILL $$", kLaunchFailed},
        {"kill -KILL $$", "exit 0", kLaunchFailed},
    };
    for (const auto& c : cases) {
        StandIn(c.standInEnding);
        EXPECT_EQ(RunElevated(Program(c.program), "x", ElevationRoute::Pkexec), c.code)
            << c.standInEnding << " / " << c.program;
    }
}

TEST_F(PkexecRouteTest, WithoutPkexecOnThePathTheLaunchFails) {
    ::setenv("PATH", folder_.path().c_str(), 1);  // no stand-in written
    EXPECT_EQ(RunElevated(Program("exit 0"), "x", ElevationRoute::Pkexec), kLaunchFailed);
}

TEST(ElevationRouteTest, AutomaticMeansDirectForRootAndPkexecOtherwise) {
    // Only the automatic route depends on the effective uid; an explicit route is returned as
    // given.
    const ElevationRoute expected =
        ::geteuid() == 0 ? ElevationRoute::Direct : ElevationRoute::Pkexec;
    EXPECT_EQ(ResolveElevationRoute(ElevationRoute::Automatic), expected);
    EXPECT_EQ(ResolveElevationRoute(ElevationRoute::Pkexec), ElevationRoute::Pkexec);
}

}  // namespace
}  // namespace quarnel
