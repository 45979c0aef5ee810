// Whole wizard sessions in-process: the dialog against the development service on loopback, with
// HOME in a folder of its own and a stand-in xdg-open that records the closing page's address.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "../service/DevServiceProcess.h"
#include "text/Conversion.h"
#include "ui/DialogTemplate.h"
#include "ui/OffscreenApplication.h"
#include "ui/TextIds.h"
#include "wizard/ClosingPage.h"
#include "wizard/QuarnelDlg.h"
#include "wizard/WorkerEvents.h"

namespace quarnel {
namespace {

using testing::DevServiceProcess;
using testing::ReadFile;
using testing::TemporaryFolder;

// The language code picks the entry; the UI stays English for codes it does not know.
constexpr const char* kCatalog = R"(
[entry]
product = P
edition = E
language = ok
platform = linux-x64
name = Tools
installer = setup.exe

[entry]
product = TD
edition = Z
language = slow
platform = linux-x64
name = Slow Tools
installer = setup.exe
download-fault = throttle 65536

[entry]
product = P
edition = E
language = cut
platform = linux-x64
name = Tools
installer = setup.exe
download-fault = cut 1000

[entry]
product = P
edition = E
language = silent
platform = linux-x64
name = Tools
installer = setup.exe
info-fault = never

[entry]
product = P
edition = E
language = short
platform = linux-x64
name = Tools
installer = setup.exe
answer = short
)";

// The installer body served as setup.exe: 1024 * 1024 = 1,048,576 bytes of 'q', so the "cut 1000"
// entry ends the transfer long before the file is whole.
constexpr size_t kInstallerSize = size_t{1024} * 1024;

// What a session left behind.
struct Outcome {
    // The dialog's exitCode after DoModal returned; the tests tell the endings apart by it (0, -1,
    // -2 and -3).
    int32_t exitCode = 0;
    // DoModal's return value, compared with QDialog::Rejected.
    int result = 0;
    // The report's session id as UTF-8; it names the stored report "<sessionId>.xml" and is the
    // DownloadId in the closing page's address.
    std::string sessionId;
    std::string report;  // the decrypted report the service stored; "" when none arrived
    std::string page;    // the address xdg-open received; "" when none was opened
    // The banner title at the end of the run, compared with English texts loaded by id.
    WideString banner;
    // The text id in the content box at the end of the run.
    int message = 0;
    int shows = 0;  // how often the window was shown
    // Read with isVisibleTo(&dialog), so it still tells whether Finish was switched on after the
    // window closed.
    bool finishVisible = false;
};

// Counts the times a widget is shown.
class ShowCounter : public QObject {
  public:
    // The filter is installed as soon as the counter is made; in Run it is made before DoModal, so
    // the first show is counted.
    explicit ShowCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

  protected:
    // Returning false lets every event go on to the widget; only Show events add to the count.
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Show ? 1 : 0;
        return false;
    }
};

// One service process is shared by the whole suite; each test gets its own HOME folder, with an
// xdg-open script first on PATH.
class QuarnelDlgSessionTest : public ::testing::Test {
  protected:
    // Started once per suite, because starting the service costs time; it serves kCatalog and the
    // one installer file.
    static void SetUpTestSuite() {
        service_ =
            new DevServiceProcess(kCatalog, {{"setup.exe", std::string(kInstallerSize, 'q')}});
    }
    static void TearDownTestSuite() {
        delete service_;
        service_ = nullptr;
    }

    // The assertion stops every test at once when the service did not start. LC_ALL fixes an
    // English UTF-8 locale, and with XDG_CONFIG_HOME unset the configuration paths follow the
    // test's HOME.
    void SetUp() override {
        ASSERT_TRUE(service_->IsRunning());
        testing::Application();
        setenv("LC_ALL", "en_US.UTF-8", 1);
        setenv("HOME", home_.Path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        const std::filesystem::path bin = home_.Path() / "bin";
        std::filesystem::create_directories(bin);
        // The script writes its first argument to page.txt.part and then renames it, so page.txt
        // only ever appears whole and OpenedPage never reads half an address.
        std::ofstream(bin / "xdg-open")
            << "#!/bin/sh\nprintf '%s' \"$1\" > '" << PageFile().string() << ".part'\n"
            << "mv '" << PageFile().string() << ".part' '" << PageFile().string() << "'\n";
        // owner_all makes the script executable, for its owner only.
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        // Kept for TearDown, which puts PATH back after each test.
        savedPath_ = std::getenv("PATH");
        // The test's bin folder comes first, so this xdg-open is found before any other.
        setenv("PATH", (bin.string() + ":" + savedPath_).c_str(), 1);
        // Cleared before each test, so that the ClosingPageOpened check in OpenedPage reflects
        // only this test's session.
        ForgetClosingPageForTesting();
    }
    void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }

    std::filesystem::path PageFile() const { return home_.Path() / "page.txt"; }
    std::filesystem::path Downloads() const { return home_.Path() / "Downloads"; }

    // Runs a whole session for the catalog entry `language`; `step` is called on the UI thread
    // every 10 ms while the run lasts, until it returns true.
    Outcome Run(const char16_t* language, const std::function<bool(QuarnelDlg&)>& step = nullptr,
                const char16_t* product = u"P::E", const char16_t* platform = u"linux-x64") {
        // The catalog entry is chosen by product, platform and language, all set before DoModal;
        // the service address points the dialog at the loopback service.
        QuarnelDlg dialog;
        dialog.Details().productAndEdition = product;
        dialog.Details().platform = platform;
        dialog.Details().language = language;
        dialog.SetServiceBaseAddress(service_->Base16());
        ShowCounter shows(&dialog);
        QTimer timer;
        // With no step, stepDone starts true and the timer does nothing.
        bool stepDone = step == nullptr;
        // The timer fires inside DoModal's event loop, on the UI thread; once step returns true,
        // it is never called again.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!stepDone) {
                stepDone = step(dialog);
            }
        });
        timer.start(10);
        Outcome outcome;
        // DoModal blocks until the run ends; everything the step does happens inside this call.
        outcome.result = dialog.DoModal();
        outcome.exitCode = dialog.exitCode;
        outcome.sessionId = WideToNarrow(dialog.Report().sessionId, kUtf8);
        outcome.banner = dialog.InfoBox().Title();
        outcome.message = dialog.ContentBox().TextId();
        outcome.shows = shows.count;
        outcome.finishVisible = dialog.GetDlgItem(ControlId::kOk)->isVisibleTo(&dialog);
        // The service stores each report under its session id; when the session never sent one, no
        // file exists and report stays "".
        const auto report = service_->Reports() / (outcome.sessionId + ".xml");
        outcome.report = std::filesystem::exists(report) ? ReadFile(report) : "";
        outcome.page = OpenedPage();
        return outcome;
    }

    // The detached stand-in writes its file shortly after the page was opened.
    std::string OpenedPage() const {
        // When no page was opened, this returns "" at once, without waiting.
        if (!ClosingPageOpened()) {
            return "";
        }
        // The script runs detached and may write after DoModal has returned, so this polls every
        // 10 ms, at most 500 times (about 5 s).
        for (int attempt = 0; attempt < 500 && !std::filesystem::exists(PageFile()); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // "<not started>" sets an opened page whose script never wrote apart from no page at all.
        return std::filesystem::exists(PageFile()) ? ReadFile(PageFile()) : "<not started>";
    }

    // The expected closing address; for session "abc" and status "Failed" it is Base() +
    // "/closing?DownloadId=abc&status=Failed&ProductCode=P&EditionCode=E".
    std::string Page(const Outcome& outcome, const char* status, const char* product = "P",
                     const char* edition = "E") const {
        return service_->Base() + "/closing?DownloadId=" + outcome.sessionId + "&status=" + status +
               "&ProductCode=" + product + "&EditionCode=" + edition;
    }

    // English text for an id, from a table of the five languages with English selected, to compare
    // with what the dialog shows.
    static WideString Text(int id) {
        LanguageTable table({TextId::kEnglish, TextId::kGerman, TextId::kSpanish, TextId::kFrench,
                             TextId::kJapanese});
        table.SelectByName(WideString(u"English"));
        return table.LoadText(id);
    }

    // Clicking the button goes through the dialog's own cancel handler, as a user would.
    static void Cancel(QuarnelDlg& dialog) {
        static_cast<QPushButton*>(dialog.GetDlgItem(ControlId::kCancel))->click();
    }

    static DevServiceProcess* service_;
    TemporaryFolder home_;
    std::string savedPath_;
};

DevServiceProcess* QuarnelDlgSessionTest::service_ = nullptr;

// An empty platform ends the run with -1 and Rejected: the window is never shown, and there is no
// report, no page and no Downloads folder.
TEST_F(QuarnelDlgSessionTest, AnEmptyCodeEndsTheRunBeforeAnyWindowOrRequest) {
    const Outcome outcome = Run(u"ok", nullptr, u"P::E", u"");
    EXPECT_EQ(outcome.exitCode, -1);
    EXPECT_EQ(outcome.result, QDialog::Rejected);
    EXPECT_EQ(outcome.shows, 0);
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.page, "");
    EXPECT_FALSE(std::filesystem::exists(Downloads()));
}

// The silent entry never answers; the cancel comes on the first tick, and the whole run must end
// within 5 s.
TEST_F(QuarnelDlgSessionTest, CancelWhileTheServiceIsSilentEndsWithZeroAndNoReport) {
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = Run(u"silent", [](QuarnelDlg& dialog) {
        Cancel(dialog);
        return true;
    });
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.banner, Text(TextId::kInitializationInterrupted));
    EXPECT_EQ(outcome.report, "") << "no report address arrived";
    EXPECT_EQ(outcome.page, "") << "no page address arrived";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The step waits until the details-not-retrieved text shows, checks that -2 is already set, then
// cancels; the cancel must not change -2.
TEST_F(QuarnelDlgSessionTest, AShortAnswerShows1026AndCancelKeepsMinusTwo) {
    const Outcome outcome = Run(u"short", [](QuarnelDlg& dialog) {
        if (dialog.ContentBox().TextId() != TextId::kDetailsNotRetrieved) {
            return false;
        }
        EXPECT_EQ(dialog.exitCode, -2);
        EXPECT_EQ(dialog.InfoBox().Title(), Text(TextId::kContactingService));
        Cancel(dialog);
        return true;
    });
    EXPECT_EQ(outcome.exitCode, -2);
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.page, "") << "a rejected answer's page address is not used";
}

// The cut entry fails the download with -3 and the Failed page; the partial file stays, and
// Downloads is left with owner-only permissions.
TEST_F(QuarnelDlgSessionTest, ADownloadCutShortFailsWithMinusThreeAndNoReport) {
    const Outcome outcome = Run(u"cut");
    EXPECT_EQ(outcome.exitCode, -3);
    EXPECT_EQ(outcome.banner, Text(TextId::kDownloadFailed));
    EXPECT_EQ(outcome.message, TextId::kClosingNoteWithTerm);
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.page, Page(outcome, "Failed"));
    EXPECT_TRUE(std::filesystem::exists(Downloads() / "setup.exe")) << "the partial file stays";
    // Masking with perms::all drops the bits that are not permissions before comparing.
    EXPECT_EQ(std::filesystem::status(Downloads()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

// A cancel during the download, by the Cancel button or by SIGTERM, stops it, records the stop
// and ends with 0 after the report and the page.
TEST_F(QuarnelDlgSessionTest, CancelDuringTheDownloadReportsTheStop) {
    // Both ways of cancelling go through the same checks; SIGTERM is raised inside this process
    // while the dialog runs.
    const std::function<void(QuarnelDlg&)> cancels[] = {
        [](QuarnelDlg& dialog) { Cancel(dialog); },
        [](QuarnelDlg&) { std::raise(SIGTERM); },
    };
    for (const auto& cancel : cancels) {
        // Each pass runs a whole session in the same test, so the page state and file of the
        // previous pass are cleared first.
        ForgetClosingPageForTesting();
        std::filesystem::remove(PageFile());
        const Outcome outcome = Run(
            u"slow",
            [&](QuarnelDlg& dialog) {
                // Waits until at least 1 percent has arrived, so the cancel falls inside a running
                // download.
                if (dialog.Download().lastPercent < 1) {
                    return false;
                }
                EXPECT_EQ(dialog.ContentBox().TextId(), TextId::kClosingNoteWithoutTerm);
                cancel(dialog);
                return true;
            },
            u"TD::Z");
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.result, QDialog::Rejected);
        EXPECT_EQ(outcome.banner, Text(TextId::kDownloadStopped));
        EXPECT_NE(outcome.report.find("<ProductData"), std::string::npos) << outcome.report;
        EXPECT_NE(outcome.report.find("<Download StartTime"), std::string::npos) << outcome.report;
        // The report records the cancelled download, and has no Install element because the
        // installer was never run.
        EXPECT_NE(outcome.report.find("State=\"Cancelled\" Percentage"), std::string::npos);
        EXPECT_EQ(outcome.report.find("<Install"), std::string::npos);
        EXPECT_EQ(outcome.page, Page(outcome, "Cancelled", "TD", "Z"));
    }
}

// Progress events are sent straight to a dialog with no session. In the rows, 3% leaves the banner
// empty, 6% switches it to Downloading, a speed of 0 keeps the last speed 40, 150% caps the bar at
// 100, and -1 leaves the bar at 100.
TEST_F(QuarnelDlgSessionTest, ProgressSwitchesTheBannerCapsTheBarAndKeepsTheLastSpeed) {
    QuarnelDlg dialog;
    dialog.Details().uiName = u"Tools";
    dialog.SetUpWindow();
    const struct {
        intptr_t percent;
        intptr_t speed;
        int banner;
        int bar;
        int32_t lastSpeed;
    } steps[] = {
        {3, 40, 0, 3, 40},
        {6, 0, TextId::kDownloading, 6, 40},
        {150, 55, TextId::kDownloading, 100, 55},
        {-1, 0, TextId::kDownloading, 100, 55},
    };
    for (const auto& step : steps) {
        // Percent and speed travel as the event's two values.
        WorkerEvent event(WorkerMessage::SetPosOnProgressBar, step.percent, step.speed);
        // sendEvent delivers at once, so the checks right after it see the event's effect.
        QCoreApplication::sendEvent(&dialog, &event);
        EXPECT_EQ(dialog.InfoBox().Title(), step.banner == 0 ? WideString() : Text(step.banner))
            << step.percent;
        EXPECT_EQ(dialog.ProgressBar().Position(), step.bar) << step.percent;
        EXPECT_EQ(dialog.Download().lastSpeed, step.lastSpeed) << step.percent;
        EXPECT_EQ(dialog.Download().lastPercent, step.percent);
    }
    // The subtitle carries the catalog's uiName, "Tools".
    EXPECT_EQ(dialog.InfoBox().Subtitle(), WideString(u"Tools"));
}

}  // namespace
}  // namespace quarnel
