#pragma once

#include <QDialog>
#include <QIcon>
#include <QPixmap>

#include <map>

#include "text/WideString.h"
#include "ui/LanguageTable.h"
#include "ui/QuarnelContentBox.h"
#include "ui/QuarnelInfoBox.h"
#include "ui/QuarnelProgressBar.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace quarnel {

// The wizard's one window (dialog template 102): the banner picture with its status text, the
// message area, the progress bar, the Finish and Cancel buttons, and the hidden language selector.
// It owns the UI language table and the three painted controls.
//
// Built and used on the UI thread only. After construction, OnInitDialog initialises the window
// once, before it is shown. The Cancel button, the Escape key and the window's close button all
// end in the one cancel handler OnCancel; the Finish button in OnOK.
class QuarnelDlg : public QDialog {
  public:
    explicit QuarnelDlg(QWidget* parent = nullptr);
    ~QuarnelDlg() override;

    QuarnelDlg(const QuarnelDlg&) = delete;
    QuarnelDlg& operator=(const QuarnelDlg&) = delete;

    // Icons, banner picture, UI language (English, then the code LanguageCode gives), caption,
    // painted controls, and the Finish button hidden and disabled. Returns true. Called once,
    // before the dialog is shown; the session logic appends its own steps at the end.
    virtual bool OnInitDialog();

    // Clears the banner text, labels the buttons in the current language and refills the language
    // selector with the display names, the current language selected.
    void ApplyLanguage();

    // The control with template or child id `id` (ControlId), or null.
    QWidget* GetDlgItem(int id) const;

    LanguageTable& Languages() { return languages; }
    QuarnelInfoBox& InfoBox() { return infoBox; }
    QuarnelContentBox& ContentBox() { return contentBox; }
    QuarnelProgressBar& ProgressBar() { return progressBar; }

  protected:
    // The two-letter code of the UI language the dialog starts in ("en", "de", "es", "fr", "ja");
    // any other value keeps English. To be filled in by the session logic, which returns the
    // embedded language value (the product details' language); until then "", English.
    virtual WideString LanguageCode() const;

    // The one cancel handler: the Cancel button, the Escape key and the window's close button.
    // To be filled in by the session logic (stop the workers, report, end or refuse); until then
    // it ends the modal run with the cancel result.
    virtual void OnCancel();
    // The Finish button: ends the modal run with the OK result and does nothing else.
    virtual void OnOK();

    // Ends the modal run with `result` without passing through OnCancel or OnOK.
    void EndDialog(int result);

    // Route the dialog's own cancel and accept paths (Escape, close button, Enter) to the
    // handlers above.
    void reject() override;
    void accept() override;

  private:
    void CreateTemplateControls();
    void Register(int id, QWidget* control);
    void SetIcons();
    void SetBannerPicture();
    void ChooseLanguage();
    void CreatePaintedControls();
    void OnLanguageSelectionChanged(int index);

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
};

}  // namespace quarnel
