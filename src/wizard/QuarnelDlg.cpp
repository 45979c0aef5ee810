/*
 * Builds the wizard window in code from the dialog template's rectangles, converted from dialog
 * units at the screen's logical DPI, and keeps a map from control ids to widgets for GetDlgItem.
 * The constructor creates the template controls, reads the embedded product, platform and language
 * codes, and makes the product request with the shared mailbox. SetUpWindow then adds the icon,
 * banner, UI language, caption and painted controls. ApplyLanguage relabels everything whenever
 * the language changes, and EndDialog marks the run ended and quits any running modal loop.
 */
#include "wizard/QuarnelDlg.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include "config/EmbeddedConfiguration.h"
#include "ui/ControlFont.h"
#include "ui/DialogTemplate.h"
#include "ui/QtText.h"
#include "ui/TextIds.h"
#include "wizard/WorkerEvents.h"

namespace quarnel {
namespace {

const char* const kBannerResource = ":/quarnel/banner.png";
const char* const kBannerResource2x = ":/quarnel/banner@2x.png";
constexpr int kIconSizes[] = {16, 32, 48};

QRect PixelRect(const DialogRect& units, int logicalDpi) {
    const DialogRect pixels = DialogUnitsToPixels(units, logicalDpi);
    return QRect(pixels.x, pixels.y, pixels.width, pixels.height);
}

}  // namespace

// Members are initialised in declaration order; languages is declared before contentBox, so it is
// already built when contentBox receives it.
QuarnelDlg::QuarnelDlg(QWidget* parent)
    : QDialog(parent),
      languages({TextId::kEnglish, TextId::kGerman, TextId::kSpanish, TextId::kFrench,
                 TextId::kJapanese}),
      contentBox(languages),
      mailbox(std::make_shared<DialogMailbox>(this)) {
    for (int size : kIconSizes) {
        appIcon.addFile(QStringLiteral(":/quarnel/icon%1.png").arg(size), QSize(size, size));
    }
    CreateTemplateControls();
    details.productAndEdition = ReadEmbeddedValue(kProductAndEditionName);
    details.platform = ReadEmbeddedValue(kPlatformName);
    details.language = ReadEmbeddedValue(kLanguageName);
    // Made only after the three embedded codes are filled in, together with the mailbox that
    // workers post through.
    request = MakeProductRequest(details, *mailbox);
}

QuarnelDlg::~QuarnelDlg() {
    // Order matters: a worker that finishes while StopWorker waits for it posts to an already
    // disconnected mailbox rather than to this dialog.
    mailbox->Disconnect();
    StopWorker(download);
    StopWorker(details);
}

// Dialog template 102: a fixed-size window with caption and system menu, and its six controls.
void QuarnelDlg::CreateTemplateControls() {
    // Every rectangle below is converted at this one vertical logical DPI, so the whole layout
    // scales together.
    const int dpi = logicalDpiY();
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(PixelRect(kWizardSize, dpi).size());
    setFont(MakeDialogFont(kDialogFontPoints, dpi));

    okButton = new QPushButton(this);
    okButton->setDefault(true);
    okButton->setGeometry(PixelRect(kOkRect, dpi));
    connect(okButton, &QPushButton::clicked, this, [this] { OnOK(); });
    Register(ControlId::kOk, okButton);

    cancelButton = new QPushButton(this);
    cancelButton->setGeometry(PixelRect(kCancelRect, dpi));
    connect(cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
    Register(ControlId::kCancel, cancelButton);

    languageCombo = new QComboBox(this);
    const QRect selector = PixelRect(kLanguageSelectorRect, dpi);
    // The template's height includes the dropped-down list; the closed box keeps its own height.
    languageCombo->setGeometry(selector.x(), selector.y(), selector.width(),
                               languageCombo->sizeHint().height());
    // activated fires only on a user's choice, not on the clear, addItem and setCurrentIndex calls
    // in ApplyLanguage, so refilling the box does not re-enter OnLanguageSelectionChanged.
    connect(languageCombo, &QComboBox::activated, this,
            [this](int index) { OnLanguageSelectionChanged(index); });
    Register(ControlId::kLanguageSelector, languageCombo);

    banner = new QLabel(this);
    banner->setGeometry(PixelRect(kBannerRect, dpi));
    Register(ControlId::kBanner, banner);

    // The two placeholder labels are found again by id in CreatePaintedControls, which places the
    // content box and progress bar in them.
    auto* info = new QLabel(QStringLiteral("Info"), this);
    info->setGeometry(PixelRect(kInfoPlaceholderRect, dpi));
    Register(ControlId::kInfoPlaceholder, info);

    auto* progress = new QLabel(QStringLiteral("Progress"), this);
    progress->setGeometry(PixelRect(kProgressPlaceholderRect, dpi));
    Register(ControlId::kProgressPlaceholder, progress);
}

// The id is stored both as a widget property and in the map GetDlgItem searches; a repeated id
// replaces the earlier widget in the map.
void QuarnelDlg::Register(int id, QWidget* control) {
    control->setProperty(kControlIdProperty, id);
    controls[id] = control;
}

QWidget* QuarnelDlg::GetDlgItem(int id) const {
    const auto found = controls.find(id);
    // find is used instead of operator[], so an unknown id gives null without adding an entry.
    return found == controls.end() ? nullptr : found->second;
}

void QuarnelDlg::SetUpWindow() {
    SetIcons();
    SetBannerPicture();
    ChooseLanguage();
    setWindowTitle(ToQString(languages.FormatText(TextId::kDialogTitle)));
    CreatePaintedControls();
    okButton->hide();
    okButton->setEnabled(false);
}

void QuarnelDlg::SetIcons() {
    setWindowIcon(appIcon);
}

// The banner placeholder takes the picture's size, as a picture control does. A screen with more
// than one device pixel per logical pixel gets the double-size drawing, so the banner stays crisp.
void QuarnelDlg::SetBannerPicture() {
    // Falls back to the single-size picture when the double-size resource is missing, even on a
    // dense screen.
    const bool highDensity = devicePixelRatioF() > 1.0 && QFile::exists(kBannerResource2x);
    bannerBitmap = QPixmap(QString::fromLatin1(highDensity ? kBannerResource2x : kBannerResource));
    if (highDensity) {
        bannerBitmap.setDevicePixelRatio(2.0);
    }
    const int dpi = logicalDpiY();
    // shown is the picture's logical size converted by PixelsAtDpi. Scaling is turned on only when
    // that conversion changes the size; otherwise the pixmap is drawn as it is.
    const QSize size = bannerBitmap.deviceIndependentSize().toSize();
    const QSize shown(PixelsAtDpi(size.width(), dpi), PixelsAtDpi(size.height(), dpi));
    banner->setScaledContents(shown != size);
    banner->setPixmap(bannerBitmap);
    banner->resize(shown);
}

void QuarnelDlg::ChooseLanguage() {
    // English is selected first so that a code SelectByCode does not match leaves English in
    // place.
    languages.SelectByName(WideString(u"English"));
    languageCombo->hide();
    languages.SelectByCode(LanguageCode());
    ApplyLanguage();
}

void QuarnelDlg::ApplyLanguage() {
    infoBox.SetText(WideString(), WideString());
    okButton->setText(ToQString(languages.LoadText(TextId::kFinishButton)));
    cancelButton->setText(ToQString(languages.LoadText(TextId::kCancelButton)));
    languageCombo->clear();
    for (const WideString& name : languages.DisplayNames()) {
        languageCombo->addItem(ToQString(name));
    }
    // Like a list box's string selection: the first item that begins with the name, any case.
    languageCombo->setCurrentIndex(
        languageCombo->findText(ToQString(languages.CurrentDisplayName()), Qt::MatchStartsWith));
}

void QuarnelDlg::CreatePaintedControls() {
    infoBox.Create(banner, ControlId::kInfoBox);
    contentBox.Create(GetDlgItem(ControlId::kInfoPlaceholder), ControlId::kContentBox);
    progressBar.Create(GetDlgItem(ControlId::kProgressPlaceholder), ControlId::kProgressBar);
    // The painted controls are value members, so the addresses stored here stay valid for the
    // dialog's lifetime.
    controls[ControlId::kInfoBox] = &infoBox;
    controls[ControlId::kContentBox] = &contentBox;
    controls[ControlId::kProgressBar] = &progressBar;
}

void QuarnelDlg::OnLanguageSelectionChanged(int index) {
    // Rejects -1 and out-of-range indices before reading an item's text.
    if (index < 0 || index >= languageCombo->count()) {
        return;
    }
    // The choice is matched back to a language by its displayed text, not by its position in the
    // box.
    languages.SelectByName(ToWideString(languageCombo->itemText(index)));
    ApplyLanguage();
}

WideString QuarnelDlg::LanguageCode() const {
    return details.language;
}

void QuarnelDlg::OnOK() {
    EndDialog(QDialog::Accepted);
}

void QuarnelDlg::EndDialog(int result) {
    // ended is set before done(), so worker events and close commands arriving afterwards are
    // dropped.
    ended = true;
    QDialog::done(result);
    // A modal loop is quit only when one is registered; with none, done() alone ends the run.
    if (modalLoop != nullptr) {
        modalLoop->quit();
    }
}

void QuarnelDlg::reject() {
    OnCancel();
}

void QuarnelDlg::accept() {
    OnOK();
}

}  // namespace quarnel
