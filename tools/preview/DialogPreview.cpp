// Draws the wizard dialog offscreen in each UI language and each visual stage of a session into
// PNG files, for people to look at: quarnel_preview <output folder>.
//
// Each language is shown as a user of that language sees it: the dialog's language code and the
// user's locale (which picks the banner's texts) are the same. Files are named
// <language>-<stage>.png, with "@2x" before ".png" when the device pixel ratio is 2
// (QT_SCALE_FACTOR=2).

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdlib>
#include <functional>
#include <iostream>

#include "ui/TextIds.h"
#include "wizard/QuarnelDlg.h"

namespace {

using quarnel::WideString;
namespace TextId = quarnel::TextId;

const WideString kProductName(u"Kalvex Data Studio Enterprise Edition 2026 (64-bit, Multilingual)");

struct Language {
    const char16_t* code;
    const char* locale;
};

constexpr Language kLanguages[] = {{u"en", "en_US.UTF-8"},
                                   {u"de", "de_DE.UTF-8"},
                                   {u"es", "es_ES.UTF-8"},
                                   {u"fr", "fr_FR.UTF-8"},
                                   {u"ja", "ja_JP.UTF-8"}};

// The dialog as the session shows it, started in a given language.
class PreviewDlg : public quarnel::QuarnelDlg {
  public:
    explicit PreviewDlg(const char16_t* code) : code_(code) {}

  protected:
    WideString LanguageCode() const override { return code_; }

  private:
    WideString code_;
};

void Downloading(PreviewDlg& dialog, int percent) {
    dialog.ContentBox().SetArgument(kProductName);
    dialog.InfoBox().SetTextById(TextId::kDownloadStarted, kProductName);
    dialog.ContentBox().SetTextId(TextId::kClosingNoteWithTerm);
    if (percent > 5) {
        dialog.InfoBox().SetTextById(TextId::kDownloading, kProductName);
    }
    dialog.ProgressBar().SetPosition(percent);
}

struct Stage {
    const char* name;
    std::function<void(PreviewDlg&)> show;
};

const Stage kStages[] = {
    {"contacting", [](PreviewDlg& d) { d.InfoBox().SetTextById(TextId::kContactingService); }},
    {"downloading-0", [](PreviewDlg& d) { Downloading(d, 0); }},
    {"downloading-37", [](PreviewDlg& d) { Downloading(d, 37); }},
    {"downloading-100", [](PreviewDlg& d) { Downloading(d, 100); }},
    {"details-failed",
     [](PreviewDlg& d) {
         d.InfoBox().SetTextById(TextId::kContactingService);
         d.ContentBox().SetTextId(TextId::kDetailsNotRetrieved);
     }},
};

bool Render(const Language& language, const Stage& stage, const QDir& folder) {
    setenv("LC_ALL", language.locale, 1);
    PreviewDlg dialog(language.code);
    dialog.SetUpWindow();
    dialog.show();
    stage.show(dialog);
    QApplication::processEvents();
    const QPixmap image = dialog.grab();
    const QString suffix = image.devicePixelRatio() > 1.0 ? QStringLiteral("@2x") : QString();
    const QString path = folder.filePath(
        QStringLiteral("%1-%2%3.png")
            .arg(QString::fromStdU16String(language.code), QLatin1String(stage.name), suffix));
    if (!image.save(path, "PNG")) {
        std::cerr << "cannot write " << qPrintable(path) << "\n";
        return false;
    }
    std::cout << qPrintable(path) << "\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: quarnel_preview <output folder>\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::cerr << "cannot create " << argv[1] << "\n";
        return 1;
    }
    bool allWritten = true;
    for (const Language& language : kLanguages) {
        for (const Stage& stage : kStages) {
            allWritten = Render(language, stage, folder) && allWritten;
        }
    }
    return allWritten ? 0 : 1;
}
