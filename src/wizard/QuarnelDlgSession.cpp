// The session side of QuarnelDlg: the modal run, the worker messages and the cancel handler, each
// a transcription of the session's transitions.

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>

#include <ctime>
#include <system_error>
#include <thread>

#include "ui/DialogTemplate.h"
#include "ui/TextIds.h"
#include "wizard/CloseSignals.h"
#include "wizard/ClosingPage.h"
#include "wizard/InstallerPath.h"
#include "wizard/InstallerWorker.h"
#include "wizard/QuarnelDlg.h"
#include "wizard/WorkerEvents.h"

namespace quarnel {
namespace {

// Posted as the installation status when the installer thread cannot be created. It is not 0, 3 or
// 7, so OnSetInstallationStatus takes its failure branch and sets exitCode to -4.
constexpr uint32_t kInstallerNotStarted = 0xFFFFFFFF;

// Wall-clock seconds from std::time; the download and install start times handed to the report
// come from here.
int64_t Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

// Starts `procedure(parameter)` as `worker`; a thread that cannot be created leaves `worker`
// empty, and the session stays in its stage until the user cancels.
template <typename Procedure, typename Parameter>
void StartWorker(std::thread& worker, Procedure procedure, Parameter parameter) {
    // std::thread's constructor throws std::system_error when the system cannot create a thread.
    try {
        worker = std::thread(procedure, parameter);
    } catch (const std::system_error&) {
        // A default-constructed thread is not joinable, so OnCancel skips StopWorker for this
        // worker.
        worker = std::thread();
    }
}

}  // namespace

int QuarnelDlg::DoModal() {
    // With this off, hiding the dialog in OnSetDownloadStatus while the installer runs does not
    // quit the application; DoModal returns when the local loop ends.
    QApplication::setQuitOnLastWindowClosed(false);
    QEventLoop loop;
    // Points at the stack loop only while DoModal runs and is cleared before the loop goes out of
    // scope.
    modalLoop = &loop;
    // The close callback cancels the session only while it has not ended, so a close request after
    // the end does nothing.
    const CloseSignals closeSignals([this] {
        if (!ended) {
            OnCancel();
        }
    });
    // OnInitDialog can end the session itself, as when the configuration is incomplete; the dialog
    // is then never shown and the loop never runs.
    OnInitDialog();
    if (!ended) {
        setModal(true);
        show();
        loop.exec(QEventLoop::DialogExec);
    }
    modalLoop = nullptr;
    // The caller gets the QDialog result; exitCode is kept separately.
    return result();
}

bool QuarnelDlg::ConfigurationComplete() const {
    // A session needs all three values non-empty; any single empty one makes OnInitDialog cancel.
    return !details.productAndEdition.IsEmpty() && !details.platform.IsEmpty() &&
           !details.language.IsEmpty();
}

bool QuarnelDlg::OnInitDialog() {
    SetUpWindow();
    // Session data is built before the check so the cancel path below has a report to send.
    report.BuildSessionData();
    if (!ConfigurationComplete()) {
        // -1 marks an incomplete configuration. No worker is running yet, so OnCancel goes
        // straight to the "Cancelled" closing page, sends the report and ends the dialog.
        exitCode = -1;
        OnCancel();
        return true;
    }
    // Both flags are cleared before the thread starts so the worker never sees a stale stop
    // request.
    details.abortRequested = 0;
    details.finished = 0;
    // If no thread starts, the info text still says the service is being contacted and the session
    // waits for the user to cancel.
    StartWorker(details.worker, RequestProductDetails, &request);
    infoBox.SetTextById(TextId::kContactingService);
    return true;
}

bool QuarnelDlg::event(QEvent* event) {
    WorkerMessage message{};
    // Events of any other type go to QDialog unchanged.
    if (!WorkerEvent::Identify(*event, message)) {
        return QDialog::event(event);
    }
    // Late worker messages after the end are swallowed, so no handler runs on a finished session.
    if (ended) {
        return true;
    }
    // The cast relies on events of the registered worker types being the WorkerEvents that
    // DialogMailbox posts.
    const auto& values = static_cast<const WorkerEvent&>(*event);
    switch (message) {
        case WorkerMessage::InitializeProductDetails:
            OnInitializeProductDetails(values.wParam() != 0);
            break;
        case WorkerMessage::SetPosOnProgressBar:
            OnSetPosOnProgressBar(static_cast<int32_t>(values.wParam()),
                                  static_cast<int32_t>(values.lParam()));
            break;
        case WorkerMessage::SetDownloadStatus:
            OnSetDownloadStatus(static_cast<int32_t>(values.wParam()));
            break;
        case WorkerMessage::SetInstallationStatus:
            OnSetInstallationStatus(static_cast<uint32_t>(values.wParam()));
            break;
    }
    return true;
}

void QuarnelDlg::OnInitializeProductDetails(bool received) {
    // Without details the dialog stays open with an error text and exitCode -2 until the user
    // cancels.
    if (!received) {
        exitCode = -2;
        contentBox.SetTextId(TextId::kDetailsNotRetrieved);
        return;
    }
    // Product data goes into the report before the download starts, so a later cancel or failure
    // reports it.
    report.BuildProductData(details);
    report.reportUrl = details.reportUrl;
    contentBox.SetArgument(details.uiName);
    download.installerPath = PlanInstallerPath(details.downloadUrl);
    StartDownload();
    infoBox.SetTextById(TextId::kDownloadStarted, details.uiName);
    // The placeholder product TD::Z, which the generic executable carries, gets the closing note
    // without a term; every other product gets the one with a term.
    contentBox.SetTextId(details.productAndEdition.Equals(u"TD::Z", false)
                             ? TextId::kClosingNoteWithoutTerm
                             : TextId::kClosingNoteWithTerm);
}

void QuarnelDlg::StartDownload() {
    download.startTime = Now();
    // lastSpeed starts at 0 and stays there in the report until a positive speed arrives.
    download.lastPercent = 0;
    download.lastSpeed = 0;
    download.abortRequested = 0;
    download.finished = 0;
    // downloadJob is a member, so the pointer handed to the thread stays valid while the download
    // runs.
    downloadJob = MakeDownloadJob(download, details.downloadUrl, *mailbox);
    StartWorker(download.worker, DownloadInstaller, &downloadJob);
}

void QuarnelDlg::OnSetPosOnProgressBar(int32_t percent, int32_t speed) {
    // Above 5 percent the text switches from "download started" to "downloading".
    if (percent > 5) {
        infoBox.SetTextById(TextId::kDownloading, details.uiName);
    }
    // A zero or negative speed keeps the last positive one for the report.
    if (speed > 0) {
        download.lastSpeed = speed;
    }
    // lastPercent keeps even a negative value, but only values of 0 or more move the bar, clamped
    // so that 130 shows as 100.
    download.lastPercent = percent;
    if (percent >= 0) {
        progressBar.SetPosition(percent > 100 ? 100 : percent);
    }
}

void QuarnelDlg::BuildDownloadFragment() {
    report.BuildDownload(download.startTime, download.lastPercent, download.lastSpeed,
                         download.abortRequested != 0, download.result == 0);
}

void QuarnelDlg::OnSetDownloadStatus(int32_t result) {
    // The download fragment is built first, so the report holds the download before any install
    // data.
    BuildDownloadFragment();
    infoBox.SetTextById(result == 0 ? TextId::kDownloadSuccessful : TextId::kDownloadFailed);
    if (result == 0) {
        hide();
        installStartTime = Now();
        infoBox.SetTextById(TextId::kInstallationInProgress);
        StartInstaller();
        return;
    }
    // abortRequested tells a user stop (exitCode 1, "Cancelled") from a failure (exitCode -3,
    // "Failed").
    const bool stopped = download.abortRequested != 0;
    OpenClosingPage(stopped ? u"Cancelled" : u"Failed");
    exitCode = stopped ? 1 : -3;
    EndDialog(QDialog::Rejected);
}

// The installer worker is not waited for: it holds copies of what it reads and the mailbox. A
// worker that cannot be started counts as an installer that did not start.
void QuarnelDlg::StartInstaller() {
    // Shared ownership lets the detached thread keep the run alive after this method returns.
    auto run = std::make_shared<InstallerRun>();
    run->installerPath = download.installerPath;
    run->sessionId = report.sessionId;
    run->sink = mailbox;
    try {
        std::thread(RunInstaller, run).detach();
        // While this is set, OnCancel returns early and the dialog waits for the installation
        // status.
        installWorker = true;
    } catch (const std::system_error&) {
        // The failure goes through the mailbox, so it reaches OnSetInstallationStatus the same way
        // as a real result.
        mailbox->PostMessage(WorkerMessage::SetInstallationStatus, kInstallerNotStarted, 0);
    }
}

void QuarnelDlg::OnSetInstallationStatus(uint32_t code) {
    installWorker = false;
    // Only code 0 is reported as success; code 7 is reported as unsuccessful but shown as already
    // installed. For 0 and 7, exitCode keeps its earlier value.
    report.BuildInstall(installStartTime, code == 0, static_cast<int32_t>(code));
    QPushButton* const finish = static_cast<QPushButton*>(GetDlgItem(ControlId::kOk));
    QPushButton* const cancel = static_cast<QPushButton*>(GetDlgItem(ControlId::kCancel));
    const char16_t* status = u"Failed";
    int banner = TextId::kInstallationFailed;
    if (code == 0) {
        status = u"Ok";
        banner = TextId::kInstallationSuccessful;
    } else if (code == 7) {
        status = u"AlreadyInstalled";
        banner = TextId::kAlreadyInstalled;
    } else if (code == 3) {
        status = u"Cancelled";
        banner = TextId::kInstallationInterrupted;
        exitCode = 1;
    } else {
        exitCode = -4;
    }
    infoBox.SetTextById(banner);
    // After an interruption only Cancel stays; in every other case Finish is enabled and Cancel is
    // hidden.
    if (code == 3) {
        finish->hide();
        cancel->setFocus();
    } else {
        finish->setEnabled(true);
        cancel->hide();
        finish->setFocus();
    }
    OpenClosingPage(status);
    // The report is sent before OnOK.
    report.Send();
    OnOK();
}

void QuarnelDlg::OnCancel() {
    // Each worker still running is stopped and its part of the report is filled in before the
    // session ends.
    if (details.worker.joinable()) {
        StopWorker(details);
        infoBox.SetTextById(TextId::kInitializationInterrupted);
        report.BuildProductData(details);
    }
    if (download.worker.joinable()) {
        StopWorker(download);
        infoBox.SetTextById(TextId::kDownloadStopped);
        BuildDownloadFragment();
    }
    // A running installer cannot be stopped from here; the dialog ends when its status arrives.
    if (installWorker) {
        return;
    }
    OpenClosingPage(u"Cancelled");
    report.Send();
    EndDialog(QDialog::Rejected);
}

void QuarnelDlg::OpenClosingPage(const char16_t* status) {
    // Adds the result page URL, session id and product to the status.
    quarnel::OpenClosingPage(details.resultPageUrl, report.sessionId, status,
                             details.productAndEdition);
}

}  // namespace quarnel
