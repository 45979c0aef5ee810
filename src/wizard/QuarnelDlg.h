#pragma once

#include <QDialog>
#include <QIcon>
#include <QPixmap>

#include <cstdint>
#include <map>
#include <memory>

#include "service/InstallerDownload.h"
#include "service/ProductRequest.h"
#include "service/StatusReport.h"
#include "text/WideString.h"
#include "ui/LanguageTable.h"
#include "ui/QuarnelContentBox.h"
#include "ui/QuarnelInfoBox.h"
#include "ui/QuarnelProgressBar.h"

class QComboBox;
class QEvent;
class QEventLoop;
class QLabel;
class QPushButton;

namespace quarnel {

class DialogMailbox;

// The wizard's one window (dialog template 102) and the owner of a whole wizard session: the
// banner picture with its status text, the message area, the progress bar, the Finish and Cancel
// buttons and the hidden language selector; the session's report, the product details, the
// download and the installer worker.
//
// The session moves from stage to stage on four worker messages (posted to the dialog as events)
// and the user's cancel: requesting the details, downloading, installing (the window hidden),
// ended. No stage variable is kept: the stage follows from which workers are held. `exitCode` is
// written only by OnInitDialog (-1), OnInitializeProductDetails (-2), OnSetDownloadStatus (1, -3)
// and OnSetInstallationStatus (1, -4).
//
// Built and used on the UI thread only. DoModal runs the session once. The Cancel button, the
// Escape key, the window's close button and SIGINT, SIGTERM and SIGHUP all end in OnCancel; the
// Finish button in OnOK.
class QuarnelDlg : public QDialog {
  public:
    // A new session: its identity and start time, and the three codes embedded in the running
    // executable.
    explicit QuarnelDlg(QWidget* parent = nullptr);
    // Stops the information and download workers (waiting for them). An installer worker still
    // running is not waited for; it can no longer reach the dialog.
    ~QuarnelDlg() override;

    QuarnelDlg(const QuarnelDlg&) = delete;
    QuarnelDlg& operator=(const QuarnelDlg&) = delete;

    // Runs the session modally: OnInitDialog inside the run (a session that ends there never maps
    // its window), then the window until OnOK or OnCancel ends the run. Hiding the window does not
    // end it. Returns QDialog::Accepted or Rejected; the session's outcome is `exitCode`.
    int DoModal();

    // The window (SetUpWindow), the SessionData fragment, and then either -1 and the end of the
    // run when a code is missing, or the information worker started and banner 1024. Returns true.
    virtual bool OnInitDialog();

    // Icons, banner picture, UI language (English, then the code LanguageCode gives), caption,
    // painted controls, and the Finish button hidden and disabled.
    void SetUpWindow();

    // Clears the banner text, labels the buttons in the current language and refills the language
    // selector with the display names, the current language selected.
    void ApplyLanguage();

    // The control with template or child id `id` (ControlId), or null.
    QWidget* GetDlgItem(int id) const;

    LanguageTable& Languages() { return languages; }
    QuarnelInfoBox& InfoBox() { return infoBox; }
    QuarnelContentBox& ContentBox() { return contentBox; }
    QuarnelProgressBar& ProgressBar() { return progressBar; }

    // The session's records, for whoever drives or watches the dialog (tests): set the codes and
    // the service address before DoModal, read the results after it.
    ProductDetails& Details() { return details; }
    const DownloadState& Download() const { return download; }
    const StatusReport& Report() const { return report; }
    void SetServiceBaseAddress(const WideString& address) { request.serviceBaseAddress = address; }

    // The session's result code; the process exit code of a wizard run.
    int32_t exitCode = 0;

  protected:
    // The two-letter code of the UI language the dialog starts in ("en", "de", "es", "fr", "ja");
    // any other value keeps English. The embedded language code.
    virtual WideString LanguageCode() const;

    // The one cancel handler. Stops a running information or download worker (recording what it
    // got in the report); refused while the installer runs; otherwise opens the closing page with
    // "Cancelled", sends the report and ends the run. Never changes `exitCode`.
    virtual void OnCancel();
    // The Finish button: ends the modal run with the OK result and does nothing else.
    virtual void OnOK();

    // The worker messages.
    void OnInitializeProductDetails(bool received);
    void OnSetPosOnProgressBar(int32_t percent, int32_t speed);
    void OnSetDownloadStatus(int32_t result);
    void OnSetInstallationStatus(uint32_t code);

    // Ends the modal run with `result` without passing through OnCancel or OnOK.
    void EndDialog(int result);

    // Route the dialog's own cancel and accept paths (Escape, close button, Enter) to the
    // handlers above.
    void reject() override;
    void accept() override;
    // Delivers worker events to their handlers; those arriving after the run ended are dropped.
    bool event(QEvent* event) override;

  private:
    void CreateTemplateControls();
    void Register(int id, QWidget* control);
    void SetIcons();
    void SetBannerPicture();
    void ChooseLanguage();
    void CreatePaintedControls();
    void OnLanguageSelectionChanged(int index);
    bool ConfigurationComplete() const;
    void StartDownload();
    void StartInstaller();
    void BuildDownloadFragment();
    void OpenClosingPage(const char16_t* status);

    StatusReport report;
    LanguageTable languages;
    QIcon appIcon;
    QPixmap bannerBitmap;
    QComboBox* languageCombo = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QLabel* banner = nullptr;
    std::map<int, QWidget*> controls;
    // Value members: destroyed before the base dialog deletes the placeholders holding them.
    QuarnelProgressBar progressBar;
    QuarnelInfoBox infoBox;
    QuarnelContentBox contentBox;

    // Workers post through the mailbox, which the destructor disconnects first. The workers'
    // parameters are declared before the records whose destructors stop the workers, so they
    // outlive every worker that uses them.
    std::shared_ptr<DialogMailbox> mailbox;
    ProductRequest request;
    DownloadJob downloadJob;
    ProductDetails details;
    DownloadState download;
    bool installWorker = false;  // the installer worker runs (it is never waited for)
    int64_t installStartTime = 0;

    QEventLoop* modalLoop = nullptr;
    bool ended = false;  // the run ended: late worker messages and close commands are ignored
};

}  // namespace quarnel
