/*
 * Tests the worker that verifies a signed installer, runs it with the session id and posts a
 * single status message carrying its exit code. Each run goes through Run, which starts
 * RunInstallerWith on its own thread with the fixture's options: these trust the SignedInstallers
 * root and take the direct route. Run returns the wParam of the one message QueueSink collected.
 * The cases cover exit codes and signals, the argument passed, files that fail verification, a
 * file swapped after verification, the pkexec route, and RunInstaller with its compiled-in
 * anchors.
 */
#include "wizard/InstallerWorker.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/InstallerSignature.h"
#include "support/ShellScript.h"
#include "support/TemporaryFolder.h"
#include "text/Conversion.h"
#include "wizard/InstallerWorkerOptions.h"
#include "wizard/SignedInstallers.h"

namespace quarnel {
namespace {

using testing::SignedInstallers;
using testing::TextOf;

// Passed as the session id; the installer receives it as DOWNLOAD_ID=<id>.
constexpr char kSessionId[] = "0f8fad5b-d9cb-469f-a165-70867728950e";

// The dialog's side of the worker, as a queue of what was posted.
class QueueSink : public MessageSink {
  public:
    struct Message {
        WorkerMessage message;
        intptr_t wParam;
        intptr_t lParam;
    };
    // Called on the worker thread while the test thread may be reading, hence the lock.
    void PostMessage(WorkerMessage message, intptr_t wParam, intptr_t lParam) override {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back({message, wParam, lParam});
    }
    std::vector<Message> Messages() const {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returns a copy so the caller can read it without holding the lock.
        return messages_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
};

class InstallerWorkerTest : public ::testing::Test {
  protected:
    // One signer for the whole suite, shared by every test.
    static void SetUpTestSuite() { signing_ = new SignedInstallers(); }
    static void TearDownTestSuite() {
        delete signing_;
        signing_ = nullptr;
    }
    void SetUp() override {
        // Stops each test if the signing material could not be created.
        ASSERT_TRUE(signing_->ready());
        options_.trustAnchorsPem = signing_->TrustedRootPem();
        options_.route = ElevationRoute::Direct;  // as root would; no password prompt in tests
    }

    // A shell-script installer ending with `ending`, signed; the shell stops at its last line and
    // never reads the signature after it.
    std::string Installer(const std::string& body,
                          SignedInstallers::Signer signer = SignedInstallers::Signer::Trusted) {
        const std::string path = folder_ / "setup.run";
        // Every call rewrites the same setup.run in the test folder.
        EXPECT_TRUE(signing_->WriteSigned(path, "#!/bin/sh\n" + body + "\n", signer));
        return path;
    }
    // Runs the worker on a thread of its own, as the dialog does; the one code it posted.
    uint32_t Run(const std::string& path) {
        auto run = std::make_shared<InstallerRun>();
        run->installerPath = Utf8ToWide(path);
        run->sessionId = Utf8ToWide(kSessionId);
        auto sink = std::make_shared<QueueSink>();
        run->sink = sink;
        // The worker receives its own copies of the run and the options, and join waits for it
        // before the messages are read.
        std::thread worker(RunInstallerWith, run, options_);
        worker.join();
        const std::vector<QueueSink::Message> messages = sink->Messages();
        EXPECT_EQ(messages.size(), 1u);
        if (messages.size() != 1) {
            // A value no case expects, so a wrong message count also fails the caller's code
            // check.
            return 0xDEADBEEF;
        }
        EXPECT_EQ(messages[0].message, WorkerMessage::SetInstallationStatus);
        EXPECT_EQ(messages[0].lParam, 0);
        return static_cast<uint32_t>(messages[0].wParam);
    }
    std::string Marker() const { return folder_ / "marker"; }
    // A line that leaves `word` in the marker file.
    std::string Mark(const std::string& word) const { return "echo " + word + " > " + Marker(); }

    static SignedInstallers* signing_;
    testing::TemporaryFolder folder_;
    InstallerWorkerOptions options_;
};

SignedInstallers* InstallerWorkerTest::signing_ = nullptr;

TEST_F(InstallerWorkerTest, ReportsTheVerifiedInstallersExitCodeAndMarksTheDownloadExecutable) {
    const struct {
        const char* body;
        uint32_t code;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 7", 7},
        {"exit 42", 42},
        {"exit 255", 255},
        {"kill -KILL $$", 0xFFFFFFFF},
        {"kill -TERM $$", 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        const std::string path = Installer(c.body);
        // A death by signal reports 0xFFFFFFFF, and after each run the download has mode 0700.
        EXPECT_EQ(Run(path), c.code) << c.body;
        EXPECT_EQ(testing::ModeOf(path), 0700) << c.body;
    }
}

TEST_F(InstallerWorkerTest, TheInstallerGetsExactlyOneArgumentWithTheSessionId) {
    const std::string record = folder_ / "record";
    // The record holds the argument count, each argument and the effective user id; expecting 1,
    // DOWNLOAD_ID=<id> and this process's euid shows a single argument and the same user.
    ASSERT_EQ(Run(Installer("{ echo $#; printf '%s\\n' \"$@\"; id -u; } > " + record + "\nexit 0")),
              0u);
    EXPECT_EQ(TextOf(record),
              std::string("1\nDOWNLOAD_ID=") + kSessionId + "\n" + std::to_string(::geteuid()));
}

TEST_F(InstallerWorkerTest, AFileThatFailsTheCheckIsNeverStartedAndStaysAsItWas) {
    const std::string body = Mark("started") + "\nexit 0";
    const std::string path = folder_ / "setup.run";
    const struct {
        const char* what;
        std::function<void()> make;
        uint32_t code;
    } cases[] = {
        {"unsigned", [&] { testing::WriteShellScript(path, body); }, kTrustNoSignature},
        {"untrusted", [&] { Installer(body, SignedInstallers::Signer::Untrusted); },
         kCertUntrustedRoot},
        {"tampered",
         [&] {
             Installer(body);
             std::vector<uint8_t> bytes = testing::ReadFile(path);
             // The script begins with "#!/bin/sh\n", which is 10 bytes, so index body.size() + 10
             // - 1 is the body's last character, the 0 of "exit 0".
             bytes[body.size() + 10 - 1] = '5';  // "exit 0" becomes "exit 5"
             testing::WriteFile(path, bytes);
         },
         kTrustBadDigest},
        {"symbolic link",
         [&] {
             // The path becomes a symbolic link to the signed file, and the worker reports
             // kTrustSubjectFormUnknown instead of following it.
             Installer(body);
             ::rename(path.c_str(), (folder_ / "target").c_str());
             ::symlink((folder_ / "target").c_str(), path.c_str());
         },
         kTrustSubjectFormUnknown},
        {"missing", [&] { ::unlink(path.c_str()); }, kTrustSubjectFormUnknown},
    };
    for (const auto& c : cases) {
        ::unlink(path.c_str());
        // Each case starts from an unlinked path, so nothing is left over from the previous case.
        c.make();
        // The content and mode are saved, so the checks below show a failed verification neither
        // runs the file nor changes it.
        const std::vector<uint8_t> before = testing::ReadFile(path);
        const int mode = testing::ModeOf(path);
        EXPECT_EQ(Run(path), c.code) << c.what;
        // A mode of -1 means the marker does not exist, so the script never started.
        EXPECT_EQ(testing::ModeOf(Marker()), -1) << c.what;
        EXPECT_EQ(testing::ReadFile(path), before) << c.what;
        EXPECT_EQ(testing::ModeOf(path), mode) << c.what;
    }
}

TEST_F(InstallerWorkerTest, WhatRunsIsWhatWasVerifiedEvenWhenTheDownloadIsSwappedMeanwhile) {
    const std::string path = folder_ / "setup.run";
    const std::string other = folder_ / "other";
    const std::string swapped = Mark("swapped") + "\nexit 9";
    const std::function<void()> swaps[] = {
        [&] { testing::WriteShellScript(path, swapped); },  // rewritten in place
        [&] {                                               // replaced by another file
            testing::WriteShellScript(other, swapped);
            ::rename(other.c_str(), path.c_str());
        },
    };
    for (const auto& swap : swaps) {
        // afterVerification runs between the check and the launch; the swap either rewrites the
        // file in place or replaces its directory entry.
        options_.afterVerification = swap;
        EXPECT_EQ(Run(Installer(Mark("verified") + "\nexit 0")), 0u);
        // The marker reads "verified", so the bytes that ran were the ones that were checked, not
        // the swapped script.
        EXPECT_EQ(TextOf(Marker()), "verified");
        ::unlink(Marker().c_str());
    }
}

TEST_F(InstallerWorkerTest,
       ThroughPkexecTheDialogsRefusalIsACancelAndARefusedAuthorisationAFailure) {
    // The stand-in runs as this user; once the worker made this process non-dumpable, only root
    // may open its descriptors, as the real pkexec's child is.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, as the real pkexec's child has";
    }
    const char* savedPath = ::getenv("PATH");
    // A missing PATH is kept as an empty string so that it can be restored.
    const std::string path = savedPath != nullptr ? savedPath : "";
    ::setenv("PATH", (folder_.path() + ":" + path).c_str(), 1);
    ::setenv("DISPLAY", ":3", 1);
    ::setenv("XAUTHORITY", "/run/user/1000/xauth", 1);
    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    options_.route = ElevationRoute::Pkexec;
    const std::string arguments = folder_ / "pkexec-arguments";
    const struct {
        const char* ending;
        uint32_t code;
    } cases[] = {{"exec \"$@\"", 42}, {"exit 126", 3}, {"exit 127", 0xFFFFFFFF}};
    for (const auto& c : cases) {
        testing::WriteShellScript(folder_ / "pkexec",
                                  "printf '%s\\n' \"$@\" > " + arguments + "\n" + c.ending);
        EXPECT_EQ(Run(Installer(Mark("started") + "\nexit 42")), c.code) << c.ending;
        // Only the case that runs the installer leaves a marker.
        EXPECT_EQ(testing::ModeOf(Marker()) != -1, c.code == 42) << c.ending;
        ::unlink(Marker().c_str());
    }
    ::setenv("PATH", path.c_str(), 1);
    // The fake's recorded arguments begin with env, then the three display variables carried over,
    // then a path under this process's /proc/<pid>/fd/.
    const std::string prefix =
        "env\nDISPLAY=:3\nXAUTHORITY=/run/user/1000/xauth\n"
        "WAYLAND_DISPLAY=wayland-0\n/proc/" +
        std::to_string(::getpid()) + "/fd/";
    const std::string received = TextOf(arguments);
    EXPECT_EQ(received.substr(0, prefix.size()), prefix);
    // The last line is the installer's only argument.
    EXPECT_EQ(received.substr(received.rfind('\n') + 1), std::string("DOWNLOAD_ID=") + kSessionId);
}

// The product's own path: RunInstaller checks against the compiled-in anchors, which in a plain
// build are the development code-signing root made at configure time.
TEST_F(InstallerWorkerTest, ADevelopmentBuildStartsWhatItsDevelopmentCertificateSigned) {
    const std::string dev = QUARNEL_DEV_CERTIFICATE_DIR;
    // Skipped unless the development key is readable and the test runs as root.
    if (::access((dev + "/code-signing.key").c_str(), R_OK) != 0) {
        GTEST_SKIP() << "not a development build";
    }
    if (::geteuid() != 0) {
        GTEST_SKIP() << "RunInstaller would ask pkexec for a password";
    }
    const std::string path = folder_ / "setup.run";
    ASSERT_TRUE(signing_->WriteSignedBy(
        path, "#!/bin/sh\nexit 7\n", {dev + "/code-signing.pem", dev + "/code-signing.key", ""}));
    auto run = std::make_shared<InstallerRun>();
    run->installerPath = Utf8ToWide(path);
    run->sessionId = Utf8ToWide(kSessionId);
    auto sink = std::make_shared<QueueSink>();
    run->sink = sink;
    // RunInstaller uses the compiled-in anchors rather than the fixture's options.
    std::thread(RunInstaller, run).join();
    ASSERT_EQ(sink->Messages().size(), 1u);
    // The script's exit 7 comes back as the wParam.
    EXPECT_EQ(sink->Messages()[0].wParam, 7);
}

TEST(InstallerWorkerPlainTest, EmptyPathGivesOneAndAnUnsignedFileTheVerifiersCode) {
    testing::TemporaryFolder folder;
    const std::string unsignedFile = testing::WriteShellScript(folder / "setup", "exit 0");
    const struct {
        std::string path;
        uint32_t code;
    } cases[] = {{"", 1}, {unsignedFile, kTrustNoSignature}};
    for (const auto& c : cases) {
        auto run = std::make_shared<InstallerRun>();
        run->installerPath = Utf8ToWide(c.path);
        run->sessionId = Utf8ToWide(kSessionId);
        auto sink = std::make_shared<QueueSink>();
        run->sink = sink;
        std::thread(RunInstaller, run).join();
        ASSERT_EQ(sink->Messages().size(), 1u);
        EXPECT_EQ(static_cast<uint32_t>(sink->Messages()[0].wParam), c.code);
    }
}

}  // namespace
}  // namespace quarnel
