// Whole sessions from the outside: the stamped executable as a process on a real X server
// (Xvfb), the development service on the build's service port, real signed installers, and the
// user's actions as real X input (xdotool). Each case checks what the session left behind: the
// exit status, the report the service received, the closing page the stand-in xdg-open was given,
// what the installer received and the files in the Downloads folder.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../service/DevServiceProcess.h"
#include "ProcessRunner.h"
#include "SigningFixture.h"
#include "VirtualDisplay.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;
using testing::DevServiceProcess;
using testing::EnvironmentWith;
using testing::ReadFile;
using testing::RunProcess;
using testing::StartProcess;
using testing::TemporaryFolder;
using testing::VirtualDisplay;
using testing::WaitForProcess;

// Exit statuses as a caller sees them (8 bits).
constexpr int kConfigurationIncomplete = 255;  // -1
constexpr int kDetailsNotObtained = 254;       // -2
constexpr int kDownloadFailed = 253;           // -3
constexpr int kInstallationFailed = 252;       // -4
constexpr const char* kWindowTitle = "Kalvex product download and install";
// Cancel's centre in the window (dialog template 102 at 96 dpi).
constexpr int kCancelX = 541;
constexpr int kCancelY = 414;

// What a session left behind.
struct Outcome {
    int status = -1;
    double seconds = 0;
    std::string output;  // the program's standard error
    std::string report;  // the decrypted report the service stored, "" when none arrived
    std::string page;    // the address the stand-in xdg-open received, "" when none
    std::string sessionId;
    std::string serviceLog;
};

class SessionTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        display_ = new VirtualDisplay();
        signing_ = new testing::SigningFixture();
    }
    static void TearDownTestSuite() {
        delete signing_;
        delete display_;
    }

    void SetUp() override {
        ASSERT_FALSE(display_->Name().empty()) << "Xvfb did not start";
        fs::create_directories(Home());
        fs::create_directories(folder_.Path() / "bin");
        const fs::path open = folder_.Path() / "bin" / "xdg-open";
        std::ofstream(open) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << PageFile().string()
                            << ".part'\nmv '" << PageFile().string() << ".part' '"
                            << PageFile().string() << "'\n";
        fs::permissions(open, fs::perms::owner_all);
    }

    fs::path Home() const { return folder_.Path() / "home"; }
    fs::path Downloads() const { return Home() / "Downloads"; }
    fs::path PageFile() const { return folder_.Path() / "page.txt"; }

    // The service on the port the program was built to call, with the shared catalog.
    void StartService(bool untrusted = false, const std::string& extraCatalog = "") {
        service_ = std::make_unique<DevServiceProcess>(signing_->Catalog() + extraCatalog,
                                                       signing_->Installers(), untrusted,
                                                       QUARNEL_DEV_SERVICE_PORT);
        ASSERT_TRUE(service_->IsRunning());
    }

    // A copy of the generic program stamped with `productId`, linux-x64 and en.
    std::string Stamp(const std::string& productId) {
        const std::string target = (folder_.Path() / "setup.exe").string();
        EXPECT_EQ(RunProcess({QUARNEL_EXECUTABLE, "/configure", "targetFile=" + target,
                              "productId=" + productId, "platform=linux-x64", "language=en"},
                             EnvironmentWith({}), 30),
                  0);
        return target;
    }

    std::vector<std::string> SessionEnvironment() const {
        return EnvironmentWith({"DISPLAY=" + display_->Name(), "HOME=" + Home().string(),
                                "PATH=" + (folder_.Path() / "bin").string() + ":/usr/bin:/bin",
                                "LC_ALL=C.UTF-8", "QT_QPA_PLATFORM", "XAUTHORITY",
                                "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"});
    }

    // Runs `program` (with `prefix` before it, such as a namespace wrapper) while `act` performs
    // the user's part; waits up to `seconds`.
    Outcome Run(const std::string& program, const std::function<void(pid_t)>& act = nullptr,
                double seconds = 120, const std::vector<std::string>& prefix = {}) {
        std::vector<std::string> argv = prefix;
        argv.push_back(program);
        const fs::path output = folder_.Path() / "session.log";
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = StartProcess(argv, SessionEnvironment(), output.string());
        if (act) {
            act(pid);
        }
        Outcome outcome;
        outcome.status = WaitForProcess(pid, seconds);
        outcome.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        outcome.output = ReadFile(output);
        if (service_ != nullptr) {
            for (const auto& entry : fs::directory_iterator(service_->Reports())) {
                if (entry.path().extension() == ".xml") {
                    outcome.report = ReadFile(entry.path());
                }
            }
            outcome.serviceLog = ReadFile(service_->Log());
        }
        outcome.page = OpenedPage();
        std::smatch id;
        const std::string text = outcome.report + outcome.page;
        if (std::regex_search(text, id,
                              std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                                         "[89ab][0-9a-f]{3}-[0-9a-f]{12}"))) {
            outcome.sessionId = id.str();
        }
        return outcome;
    }

    // The stand-in is started detached; give it a moment to write.
    std::string OpenedPage() const {
        for (int attempt = 0; attempt < 100 && !fs::exists(PageFile()); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return fs::exists(PageFile()) ? ReadFile(PageFile()) : "";
    }

    std::string Page(const Outcome& outcome, const std::string& status,
                     const std::string& product) const {
        return "https://127.0.0.1:" + std::to_string(QUARNEL_DEV_SERVICE_PORT) +
               "/closing?DownloadId=" + outcome.sessionId + "&status=" + status +
               "&ProductCode=" + product + "&EditionCode=STD";
    }

    // xdotool on the test's display; true when it succeeded.
    bool Xdotool(const std::vector<std::string>& arguments, std::string* output = nullptr) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return RunProcess(argv, EnvironmentWith({"DISPLAY=" + display_->Name()}), 20, output) == 0;
    }

    // The wizard's window once it is mapped; "" when none appeared within 20 s.
    std::string WaitForWindow() {
        std::string window;
        if (!Xdotool({"search", "--sync", "--onlyvisible", "--name", kWindowTitle}, &window)) {
            return "";
        }
        return window.substr(0, window.find('\n'));
    }

    void PressEscape(const std::string& window) {
        EXPECT_TRUE(Xdotool({"windowfocus", "--sync", window, "key", "Escape"}));
    }

    void ClickCancel(const std::string& window) {
        EXPECT_TRUE(Xdotool({"mousemove", "--window", window, std::to_string(kCancelX),
                             std::to_string(kCancelY), "click", "1"}));
    }

    static VirtualDisplay* display_;
    static testing::SigningFixture* signing_;
    TemporaryFolder folder_;
    std::unique_ptr<DevServiceProcess> service_;
};

VirtualDisplay* SessionTest::display_ = nullptr;
testing::SigningFixture* SessionTest::signing_ = nullptr;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The installer's outcome decides the report, the page and the exit status; a file that fails
// its signature check is never started.
TEST_F(SessionTest, InstallerOutcomes) {
    const struct {
        const char* product;
        int status;
        const char* install;  // the Install fragment's State and ErrorCode
        const char* page;
        bool runs;
    } cases[] = {
        {"OK", 0, "State=\"Ok\"/>", "Ok", true},
        {"SEVEN", 0, "State=\"Failed\" ErrorCode=\"7\"", "AlreadyInstalled", true},
        {"THREE", 1, "State=\"Cancelled\"/>", "Cancelled", true},
        {"FORTYTWO", kInstallationFailed, "State=\"Failed\" ErrorCode=\"42\"", "Failed", true},
        {"KILLED", kInstallationFailed, "State=\"Failed\" ErrorCode=\"-1\"", "Failed", true},
        {"UNSIGNED", kInstallationFailed, "ErrorCode=\"-2146762496\"", "Failed", false},
        {"TAMPERED", kInstallationFailed, "ErrorCode=\"-2146869232\"", "Failed", false},
        {"UNTRUSTED", kInstallationFailed, "ErrorCode=\"-2146762487\"", "Failed", false},
        {"EXPIRED", kInstallationFailed, "ErrorCode=\"-2146762495\"", "Failed", false},
        {"USAGE", kInstallationFailed, "ErrorCode=\"-2146762480\"", "Failed", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        fs::remove_all(Downloads());
        fs::remove(PageFile());
        signing_->ForgetRuns();
        StartService();
        const Outcome outcome = Run(Stamp(std::string(c.product) + "::STD"));
        EXPECT_EQ(outcome.status, c.status) << outcome.output;
        EXPECT_TRUE(Has(outcome.report, "<Download StartTime")) << outcome.report;
        EXPECT_TRUE(Has(outcome.report, c.install)) << outcome.report;
        EXPECT_EQ(outcome.page, Page(outcome, c.page, c.product));
        const std::string ran = signing_->RunRecord(c.product);
        if (c.runs) {
            // One argument, the session's identity, and administrative rights.
            EXPECT_EQ(ran, "1\nDOWNLOAD_ID=" + outcome.sessionId + "\n0\n");
        } else {
            EXPECT_EQ(ran, "") << "the installer must never run";
        }
        EXPECT_TRUE(fs::exists(Downloads() / signing_->FileNameOf(c.product)))
            << "the downloaded file stays";
    }
}

// Without details the user can only cancel: -2, nothing sent, no page.
TEST_F(SessionTest, NoDetailsThenEscapeEndsWithMinusTwo) {
    const struct {
        const char* name;
        const char* product;
        bool service;
        bool untrusted;
    } cases[] = {
        {"service unreachable", "OK", false, false},
        {"certificate untrusted", "OK", true, true},
        {"answer not Base64", "PLAIN", true, false},
        {"answer of three lines", "SHORT", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(PageFile());
        service_.reset();
        if (c.service) {
            StartService(c.untrusted);
        }
        const std::string program = Stamp(std::string(c.product) + "::STD");
        const Outcome outcome = Run(program, [&](pid_t) {
            const std::string window = WaitForWindow();
            EXPECT_FALSE(window.empty());
            // The answer (or the failed connection) has been handled well before this.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            PressEscape(window);
        });
        EXPECT_EQ(outcome.status, kDetailsNotObtained) << outcome.output;
        EXPECT_EQ(outcome.report, "");
        EXPECT_EQ(outcome.page, "");
    }
}

TEST_F(SessionTest, CancelWhileTheServiceIsSilentEndsAtOnce) {
    StartService();
    std::chrono::steady_clock::time_point clicked;
    const Outcome outcome = Run(Stamp("SILENT::STD"), [&](pid_t) {
        const std::string window = WaitForWindow();
        EXPECT_FALSE(window.empty());
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        clicked = std::chrono::steady_clock::now();
        ClickCancel(window);
    });
    const double afterClick =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - clicked).count();
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_LT(afterClick, 3.0) << "the request stops within about a second";
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.page, "");
}

TEST_F(SessionTest, FailedDownloadsEndWithMinusThreeAndKeepThePartialFile) {
    const struct {
        const char* product;
        bool partialFile;
    } cases[] = {{"CUT", true}, {"MISSING", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        fs::remove_all(Downloads());
        fs::remove(PageFile());
        StartService();
        const Outcome outcome = Run(Stamp(std::string(c.product) + "::STD"));
        EXPECT_EQ(outcome.status, kDownloadFailed) << outcome.output;
        EXPECT_EQ(outcome.report, "");
        EXPECT_EQ(outcome.page, Page(outcome, "Failed", c.product));
        EXPECT_EQ(fs::exists(Downloads() / signing_->FileNameOf(c.product)), c.partialFile);
    }
}

// Cancel by the button or by SIGTERM during a slow download: the stop is reported, 0.
TEST_F(SessionTest, CancelDuringTheDownloadReportsTheStop) {
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "Cancel button");
        fs::remove_all(Downloads());
        fs::remove(PageFile());
        StartService();
        const Outcome outcome = Run(Stamp("SLOW::STD"), [&](pid_t pid) {
            const std::string window = WaitForWindow();
            EXPECT_FALSE(window.empty());
            // The answer comes at once; the throttled download then takes about a minute.
            std::this_thread::sleep_for(std::chrono::milliseconds(2000));
            if (bySignal) {
                ::kill(pid, SIGTERM);
            } else {
                ClickCancel(window);
            }
        });
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_TRUE(Has(outcome.report, "State=\"Cancelled\" Percentage")) << outcome.report;
        EXPECT_FALSE(Has(outcome.report, "<Install"));
        EXPECT_EQ(outcome.page, Page(outcome, "Cancelled", "SLOW"));
    }
}

TEST_F(SessionTest, DownloadsFolderThatCannotTakeTheFile) {
    StartService();
    // Every name the download may use is taken by a folder, which no one can open as a file.
    const std::string name = signing_->FileNameOf("OK");
    const std::string stem = name.substr(0, name.rfind('.'));
    fs::create_directories(Downloads() / name);
    for (int number = 1; number <= 99; ++number) {
        fs::create_directories(Downloads() / (stem + "(" + std::to_string(number) + ").run"));
    }
    const Outcome outcome = Run(Stamp("OK::STD"));
    EXPECT_EQ(outcome.status, kDownloadFailed) << outcome.output;
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.page, Page(outcome, "Failed", "OK"));
    EXPECT_EQ(signing_->RunRecord("OK"), "");
}

TEST_F(SessionTest, ReadOnlyDownloadsFolder) {
    StartService();
    fs::create_directories(Downloads());
    std::vector<std::string> prefix;
    if (::geteuid() == 0) {
        // Root writes into any folder whatever its mode: make the folder read-only for real, in
        // a mount namespace of the session's own.
        prefix = {"unshare",
                  "-m",
                  "sh",
                  "-c",
                  "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$1\"",
                  Downloads().string()};
    } else {
        fs::permissions(Downloads(), fs::perms::owner_read | fs::perms::owner_exec);
    }
    const Outcome outcome = Run(Stamp("OK::STD"), nullptr, 120, prefix);
    EXPECT_EQ(outcome.status, kDownloadFailed) << outcome.output;
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.page, Page(outcome, "Failed", "OK"));
}

TEST_F(SessionTest, AnEmptyConfigurationValueEndsBeforeAnyWindowOrRequest) {
    StartService();
    const std::string program = Stamp("OK::STD");
    ASSERT_TRUE(testing::StampEmptyPlatform(program));
    std::string windows;
    const pid_t watcher =
        StartProcess({"xdotool", "search", "--sync", "--onlyvisible", "--name", kWindowTitle},
                     EnvironmentWith({"DISPLAY=" + display_->Name()}),
                     (folder_.Path() / "windows.txt").string());
    const Outcome outcome = Run(program);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ::kill(watcher, SIGTERM);
    WaitForProcess(watcher, 5);
    EXPECT_EQ(outcome.status, kConfigurationIncomplete) << outcome.output;
    EXPECT_EQ(ReadFile(folder_.Path() / "windows.txt"), "") << "no window was mapped";
    EXPECT_FALSE(Has(outcome.serviceLog, "GET /api")) << "no request reached the service";
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.page, "");
}

TEST_F(SessionTest, NoDisplayEndsWithMinusTwoAndOneLine) {
    StartService();
    const std::string program = Stamp("OK::STD");
    std::string output;
    const int status = RunProcess({program},
                                  EnvironmentWith({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                                   "HOME=" + Home().string()}),
                                  30, &output);
    EXPECT_EQ(status, kDetailsNotObtained);
    EXPECT_EQ(output,
              "quarnel: no display to show the wizard on (set DISPLAY or WAYLAND_DISPLAY)\n");
    EXPECT_FALSE(Has(ReadFile(service_->Log()), "GET"));
}

// A report server that accepts the connection and never answers: the upload gives up within its
// time limits and the session still ends with its own code.
TEST_F(SessionTest, ASilentReportServerDoesNotKeepTheSessionForever) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    StartService(false,
                 "\n[entry]\nproduct = QUIET\nedition = STD\nlanguage = en\n"
                 "platform = linux-x64\nname = Quiet\ninstaller = " +
                     signing_->FileNameOf("OK") + "\nreport = https://127.0.0.1:" +
                     std::to_string(ntohs(address.sin_port)) + "/report\n");
    const Outcome outcome = Run(Stamp("QUIET::STD"), nullptr, 240);
    ::close(listener);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(outcome.report, "");
    EXPECT_TRUE(Has(outcome.page, "&status=Ok&ProductCode=QUIET")) << outcome.page;
}

}  // namespace
}  // namespace quarnel
