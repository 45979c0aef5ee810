/*
 * Checks the wizard dialog by itself, with no session and no service. Each test builds a
 * TestDialog for an embedded language code and lays it out with SetUpWindow, or with OnInitDialog.
 * The tests check control rectangles and fonts, the banner picture and icons from the resources,
 * and the captions and selector items for each language. They also check that every closing note
 * fits the message area, and that Escape, closing the window and Cancel all reach one cancel
 * handler, which TestDialog counts in cancels.
 */
#include "wizard/QuarnelDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>

#include "ui/DialogTemplate.h"
#include "ui/OffscreenApplication.h"
#include "ui/QtText.h"
#include "ui/TextIds.h"
#include "wizard/TestDialog.h"

namespace quarnel {
namespace {

using testing::ProcessEvents;
using testing::TestDialog;

// The locale is fixed to English UTF-8 for each test and unset afterwards.
class QuarnelDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::Application();
        setenv("LC_ALL", "en_US.UTF-8", 1);
    }
    void TearDown() override { unsetenv("LC_ALL"); }

    QComboBox* Selector(QuarnelDlg& dialog) {
        return static_cast<QComboBox*>(dialog.GetDlgItem(ControlId::kLanguageSelector));
    }
    QPushButton* Button(QuarnelDlg& dialog, int id) {
        return static_cast<QPushButton*>(dialog.GetDlgItem(id));
    }
    // The selector's item texts, in their order, for comparing with a whole list.
    QStringList SelectorItems(QuarnelDlg& dialog) {
        QStringList items;
        for (int index = 0; index < Selector(dialog)->count(); ++index) {
            items << Selector(dialog)->itemText(index);
        }
        return items;
    }
};

// The dialog is 590 x 437, with equal minimum and maximum sizes, so it cannot be resized.
TEST_F(QuarnelDlgTest, ControlsSitAtTheTemplatesRectangles) {
    TestDialog dialog(u"en");
    dialog.SetUpWindow();
    EXPECT_EQ(dialog.size(), QSize(590, 437));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());

    const struct {
        int id;
        QRect rect;
    } cases[] = {
        {ControlId::kOk, QRect(260, 403, 75, 23)},
        {ControlId::kCancel, QRect(504, 403, 75, 23)},
        // The banner takes the picture's size.
        {ControlId::kBanner, QRect(11, 11, 567, 143)},
        {ControlId::kInfoPlaceholder, QRect(11, 166, 569, 187)},
        {ControlId::kProgressPlaceholder, QRect(11, 362, 569, 29)},
        {ControlId::kInfoBox, QRect(0, 0, 567, 143)},
        {ControlId::kContentBox, QRect(0, 0, 569, 187)},
        {ControlId::kProgressBar, QRect(0, 0, 569, 29)},
    };
    // ASSERT_NE stops before a missing control is dereferenced.
    for (const auto& c : cases) {
        ASSERT_NE(dialog.GetDlgItem(c.id), nullptr) << c.id;
        EXPECT_EQ(dialog.GetDlgItem(c.id)->geometry(), c.rect) << c.id;
    }
    // The info box sits in the banner, so its rectangle at (0, 0) is relative to the banner.
    EXPECT_EQ(dialog.InfoBox().parentWidget(), dialog.GetDlgItem(ControlId::kBanner));
    EXPECT_EQ(Selector(dialog)->geometry().topLeft(), QPoint(11, 406));
    // The 8-point dialog font, served by the Arial substitute.
    const QFontInfo buttonFont(Button(dialog, ControlId::kCancel)->font());
    EXPECT_EQ(buttonFont.family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(buttonFont.pixelSize(), 11);

    // Once shown, Finish is hidden and disabled, Cancel is visible, and the language selector is
    // hidden.
    dialog.show();
    ProcessEvents();
    EXPECT_FALSE(Button(dialog, ControlId::kOk)->isVisible());
    EXPECT_FALSE(Button(dialog, ControlId::kOk)->isEnabled());
    EXPECT_TRUE(Button(dialog, ControlId::kCancel)->isVisible());
    EXPECT_FALSE(Selector(dialog)->isVisible());
}

TEST_F(QuarnelDlgTest, BannerPictureAndIconComeFromTheResources) {
    TestDialog dialog(u"en");
    dialog.SetUpWindow();
    const QPixmap picture = static_cast<QLabel*>(dialog.GetDlgItem(ControlId::kBanner))->pixmap();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(567, 143));
    const QImage image = picture.toImage();
    const QRgb corner = image.pixel(5, 5);
    // Blue must exceed red by more than 40 at the corner pixel (5, 5).
    EXPECT_GT(qBlue(corner), qRed(corner) + 40) << "a blue picture";
    const QList<QSize> sizes = dialog.windowIcon().availableSizes();
    // The window icon must offer each of 16, 32 and 48 pixels.
    for (int size : {16, 32, 48}) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    }
}

// One row per embedded code: the expected caption, the Finish and Cancel texts, the selector items
// and the selected item.
struct LanguageCase {
    const char16_t* code;
    const char* title;
    const char* finish;
    const char* cancel;
    QStringList items;
    const char* selected;
};

// Lower-case known codes pick their language; "DE" in upper case, the unknown "it" and the empty
// code all fall back to English.
TEST_F(QuarnelDlgTest, EmbeddedCodeSetsCaptionButtonsAndSelector) {
    const QStringList english = {"English", "German", "Spanish", "French", "Japanese"};
    const LanguageCase cases[] = {
        {u"de",
         "Kalvex-Produkt-Download und Installation",
         "Fertig stellen",
         "Abbrechen",
         {"Englisch", "Deutsch", "Spanisch", "Französisch", "Japanisch"},
         "Deutsch"},
        {u"ja",
         "Kalvex 製品のダウンロードとインストール",
         "完了",
         "キャンセル",
         {"英語", "ドイツ語", "スペイン語", "フランス語", "日本語"},
         "日本語"},
        {u"DE", "Kalvex product download and install", "Finish", "Cancel", english, "English"},
        {u"it", "Kalvex product download and install", "Finish", "Cancel", english, "English"},
        {u"", "Kalvex product download and install", "Finish", "Cancel", english, "English"},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.selected);
        TestDialog dialog(c.code);
        dialog.SetUpWindow();
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(Button(dialog, ControlId::kOk)->text(), QString::fromUtf8(c.finish));
        EXPECT_EQ(Button(dialog, ControlId::kCancel)->text(), QString::fromUtf8(c.cancel));
        EXPECT_EQ(SelectorItems(dialog), c.items);
        EXPECT_EQ(Selector(dialog)->currentText(), QString::fromUtf8(c.selected));
    }
}

// DPI is asserted first because whether a note fits depends on it; both closing notes are checked
// in all five languages.
TEST_F(QuarnelDlgTest, EveryClosingNoteFitsTheMessageAreaAt96Dpi) {
    for (const char16_t* code : {u"en", u"de", u"es", u"fr", u"ja"}) {
        TestDialog dialog(code);
        dialog.OnInitDialog();
        ASSERT_EQ(dialog.logicalDpiY(), 96);
        for (int id : {TextId::kClosingNoteWithTerm, TextId::kClosingNoteWithoutTerm}) {
            dialog.ContentBox().SetTextId(id);
            EXPECT_TRUE(dialog.ContentBox().Fits(dialog.ContentBox().Text()))
                << ToQString(code).toStdString() << " " << id;
        }
    }
}

// The caption and buttons follow French, while the banner text comes out in English.
TEST_F(QuarnelDlgTest, FrenchDialogForAnEnglishUserShowsEnglishBanner) {
    TestDialog dialog(u"fr");
    dialog.SetUpWindow();
    dialog.InfoBox().SetTextById(TextId::kContactingService);
    EXPECT_EQ(dialog.windowTitle(),
              QStringLiteral("Téléchargement et installation du produit Kalvex"));
    EXPECT_EQ(Button(dialog, ControlId::kOk)->text(), QStringLiteral("Terminer"));
    EXPECT_EQ(Button(dialog, ControlId::kCancel)->text(), QStringLiteral("Annuler"));
    EXPECT_EQ(dialog.InfoBox().Title(), WideString(u"Contacting Kalvex download center..."));
}

// setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's choice
// would emit it.
TEST_F(QuarnelDlgTest, HiddenSelectorStillChangesTheLanguage) {
    TestDialog dialog(u"en");
    dialog.SetUpWindow();
    dialog.InfoBox().SetTextById(TextId::kContactingService);

    Selector(dialog)->setCurrentIndex(1);
    emit Selector(dialog)->activated(1);
    EXPECT_EQ(Button(dialog, ControlId::kCancel)->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(Selector(dialog)->currentText(), QStringLiteral("Deutsch"));
    EXPECT_EQ(SelectorItems(dialog).at(0), QStringLiteral("Englisch"));
    EXPECT_TRUE(dialog.InfoBox().Title().IsEmpty()) << "applying a language clears the banner";
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kalvex product download and install"));

    // Items are German names now; the Japanese one selects Japanese.
    emit Selector(dialog)->activated(4);
    EXPECT_EQ(Button(dialog, ControlId::kCancel)->text(), QStringLiteral("キャンセル"));
    // Index -1 changes nothing: the buttons stay Japanese.
    emit Selector(dialog)->activated(-1);
    EXPECT_EQ(Button(dialog, ControlId::kCancel)->text(), QStringLiteral("キャンセル"));
    EXPECT_FALSE(Selector(dialog)->isVisibleTo(&dialog));
}

// With refuseCancel set, each route adds one to cancels and the window stays open; once it is
// cleared, closing ends the run with Rejected.
TEST_F(QuarnelDlgTest, EscapeCloseButtonAndCancelReachTheOneCancelHandler) {
    TestDialog dialog(u"en");
    dialog.SetUpWindow();
    dialog.refuseCancel = true;
    dialog.show();
    ProcessEvents();

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &escape);
    EXPECT_EQ(dialog.cancels, 1);
    dialog.close();
    EXPECT_EQ(dialog.cancels, 2);
    EXPECT_TRUE(dialog.isVisible()) << "a refused cancel keeps the window";
    Button(dialog, ControlId::kCancel)->click();
    EXPECT_EQ(dialog.cancels, 3);

    // Until the session takes it over, the handler ends the run with the cancel result.
    dialog.refuseCancel = false;
    dialog.close();
    EXPECT_EQ(dialog.cancels, 4);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Finish starts hidden and disabled, so it is enabled and shown before the click; the run ends
// Accepted without calling the cancel handler.
TEST_F(QuarnelDlgTest, FinishEndsTheRunWithOk) {
    TestDialog dialog(u"en");
    dialog.SetUpWindow();
    dialog.show();
    Button(dialog, ControlId::kOk)->setEnabled(true);
    Button(dialog, ControlId::kOk)->show();
    Button(dialog, ControlId::kOk)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.cancels, 0);
}

}  // namespace
}  // namespace quarnel
