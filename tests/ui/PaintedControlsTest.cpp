/*
 * Renders the banner, the message area and the progress bar on the offscreen platform, each inside
 * a fixed-size visible host, and checks geometry, fonts, pixels, repaint counts and accessibility
 * data. Pixel checks run ProcessEvents, grab the host or control, and locate text with InkBox by
 * thresholding the red channel. Light finds white text on the black banner host, and Dark finds
 * dark text on the message area's light fill. Fixtures derive from WidgetTest so the QApplication
 * exists before any widget member is built, and each SetUp makes the host, calls Create with a
 * control id and flushes events.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>

#include "ui/DialogTemplate.h"
#include "ui/LanguageTable.h"
#include "ui/OffscreenApplication.h"
#include "ui/QtText.h"
#include "ui/QuarnelContentBox.h"
#include "ui/QuarnelInfoBox.h"
#include "ui/QuarnelProgressBar.h"
#include "ui/TextIds.h"

namespace quarnel {
namespace {

using testing::PaintCounter;
using testing::ProcessEvents;

// The rectangle of the pixels for which `ink` holds; empty when there are none.
QRect InkBox(const QImage& image, const std::function<bool(QRgb)>& ink) {
    // An empty QRect united with a 1x1 rectangle becomes that rectangle, so the first hit seeds
    // the box and later hits grow it.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (ink(image.pixel(x, y))) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

bool Light(QRgb pixel) {
    // Used only against black backgrounds, where no background pixel passes.
    return qRed(pixel) > 100;
}

bool Dark(QRgb pixel) {
    // Used only against the 250,250,250 fill, which never passes; pixels with red between 100 and
    // 160 would count as both light and dark.
    return qRed(pixel) < 160;
}

// A fixed-size, visible parent for one control, as the dialog's placeholders are.
std::unique_ptr<QWidget> MakeHost(int width, int height, const QColor& background) {
    // Ensures the QApplication exists before the QWidget is created.
    testing::Application();
    auto host = std::make_unique<QWidget>();
    host->setFixedSize(width, height);
    // Auto-fill with the Window colour paints the host's background, so pixels no control touches
    // show that colour in a grab.
    host->setAutoFillBackground(true);
    QPalette palette = host->palette();
    palette.setColor(QPalette::Window, background);
    host->setPalette(palette);
    // Shown so that the control's paints arrive through the event loop, where PaintCounter sees
    // them.
    host->show();
    return host;
}

QImage Grab(QWidget& widget) {
    // Flushes queued updates before grabbing, so the image reflects the latest SetText or
    // SetPosition.
    ProcessEvents();
    // Converting to RGB32 makes pixel() comparisons with qRgb values exact.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Makes the application before the fixture's widgets are constructed.
class WidgetTest : public ::testing::Test {
  protected:
    // Runs before the derived fixture's members, such as the box, are constructed.
    WidgetTest() { testing::Application(); }
};

// The banner: white text on a black stand-in for the picture, 567 x 143 like the real one.
class InfoBoxTest : public WidgetTest {
  protected:
    void SetUp() override {
        host = MakeHost(567, 143, Qt::black);
        // Create places the box in the host and tags it with the control id, as the first test
        // checks.
        box.Create(host.get(), ControlId::kInfoBox);
        ProcessEvents();
    }

    // These are in the box's own coordinates, and with the box at the host origin they are also
    // host coordinates: 567 / 2 = 283 and 143 / 2 = 71.
    int CentreX() const { return box.width() / 2; }
    int CentreY() const { return box.height() / 2; }

    std::unique_ptr<QWidget> host;
    QuarnelInfoBox box;
};

TEST_F(InfoBoxTest, FillsItsParentWithArialFontsFromTheLogicalDpi) {
    EXPECT_EQ(box.geometry(), QRect(0, 0, 567, 143));
    EXPECT_EQ(box.property(kControlIdProperty).toInt(), ControlId::kInfoBox);
    // The expected pixel sizes of 27 and 16 hold only at 96 dpi.
    ASSERT_EQ(host->logicalDpiY(), 96);
    EXPECT_EQ(box.TitleFont().pixelSize(), 27);
    EXPECT_EQ(box.SubtitleFont().pixelSize(), 16);
    // QFontInfo reports the family actually resolved on this system, not the one requested.
    EXPECT_EQ(QFontInfo(box.TitleFont()).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(box.TitleFont().weight(), QFont::Normal);
}

TEST_F(InfoBoxTest, TitleAloneIsCentred) {
    box.SetText(WideString(u"Downloading..."));
    const QImage image = Grab(*host);
    const QRect ink = InkBox(image, Light);
    ASSERT_FALSE(ink.isEmpty());

    const QFontMetrics metrics(box.TitleFont());
    const int width = metrics.horizontalAdvance(QStringLiteral("Downloading..."));
    // The expected box is the string's advance centred in the box and one line high; ink may spill
    // one pixel to either side of the advance.
    const QRect expected(CentreX() - width / 2, CentreY() - metrics.height() / 2, width,
                         metrics.height());
    EXPECT_TRUE(expected.adjusted(-1, 0, 1, 0).contains(ink)) << ink.x() << "," << ink.y();
    EXPECT_LE(std::abs(ink.center().x() - CentreX()), 2);
    // The vertical tolerance is a quarter line because the glyphs' ink does not fill the whole
    // line height symmetrically.
    EXPECT_LE(std::abs(ink.center().y() - CentreY()), metrics.height() / 4);
}

TEST_F(InfoBoxTest, TitleAndSubtitleSitFivePixelsFromTheMiddleLine) {
    box.SetText(WideString(u"Downloading..."), WideString(u"Kalvex Data Studio"));
    const QImage image = Grab(*host);
    const int titleHeight = QFontMetrics(box.TitleFont()).height();
    const int subtitleHeight = QFontMetrics(box.SubtitleFont()).height();

    // The image is split at the middle line into the part above, a 10-pixel band straddling the
    // line, and the part below.
    const QImage titleBand = image.copy(0, 0, 567, CentreY());
    const QImage gap = image.copy(0, CentreY() - 5, 567, 10);
    const QImage subtitleBand = image.copy(0, CentreY(), 567, 143 - CentreY());
    const QRect title = InkBox(titleBand, Light);
    // Translated back to image coordinates so it can be compared with CentreY.
    const QRect subtitle = InkBox(subtitleBand, Light).translated(0, CentreY());

    // No text may fall within 5 pixels of the middle: rows 66 to 75 when CentreY is 71.
    EXPECT_TRUE(InkBox(gap, Light).isEmpty());
    ASSERT_FALSE(title.isEmpty());
    ASSERT_FALSE(subtitle.isEmpty());
    // The title's line ends 5 pixels above the middle, so its ink lies within one title line
    // height above row 66.
    EXPECT_GE(title.top(), CentreY() - 5 - titleHeight);
    EXPECT_LT(title.bottom(), CentreY() - 5);
    // "g" reaches down to the text's descent.
    EXPECT_GE(title.bottom(), CentreY() - 5 - QFontMetrics(box.TitleFont()).descent() - 1);
    // The subtitle's line starts 5 pixels below the middle.
    EXPECT_GE(subtitle.top(), CentreY() + 5);
    EXPECT_LT(subtitle.bottom(), CentreY() + 5 + subtitleHeight);
    EXPECT_LE(std::abs(title.center().x() - CentreX()), 2);
    EXPECT_LE(std::abs(subtitle.center().x() - CentreX()), 2);
}

TEST_F(InfoBoxTest, TitleWiderThanTheBannerRunsOffBothSides) {
    box.SetText(
        WideString(u"We are sorry. The installation could not be finished on this system."));
    const QImage image = Grab(*host);
    const QRect ink = InkBox(image, Light);
    // Text wider than 567 pixels stays centred and is clipped, so its ink reaches within 2 pixels
    // of both edges.
    EXPECT_LE(ink.left(), 2);
    EXPECT_GE(ink.right(), 564);
    EXPECT_LT(ink.height(), QFontMetrics(box.TitleFont()).height()) << "one line, no wrapping";
}

TEST_F(InfoBoxTest, RepaintsOnlyWhenTheTextChanges) {
    // Counts only paints after this point, because SetUp already flushed the first paint.
    const PaintCounter paints(&box);
    box.SetText(WideString(u"Downloading..."), WideString(u"Product"));
    ProcessEvents();
    EXPECT_EQ(paints.Count(), 1);
    // Identical texts schedule no update.
    box.SetText(WideString(u"Downloading..."), WideString(u"Product"));
    ProcessEvents();
    EXPECT_EQ(paints.Count(), 1);
    box.SetText(WideString(u"Downloading..."), WideString(u"Other product"));
    ProcessEvents();
    EXPECT_EQ(paints.Count(), 2);
}

TEST(InfoBoxWithoutWindowTest, DropsTextsAndDrawsNothingWithoutTitle) {
    auto host = MakeHost(200, 60, Qt::black);
    QuarnelInfoBox box;
    box.SetText(WideString(u"Early"), WideString(u"text"));
    // Before Create the box keeps no text, so the SetText above is dropped.
    EXPECT_TRUE(box.Title().IsEmpty());
    box.Create(host.get(), ControlId::kInfoBox);
    // A subtitle without a title paints nothing, leaving only the black host in the grab.
    box.SetText(WideString(), WideString(u"subtitle only"));
    EXPECT_TRUE(InkBox(Grab(*host), Light).isEmpty());
}

TEST_F(InfoBoxTest, TellsAssistiveTechnologyTitleAndSubtitle) {
    box.SetText(WideString(u"Downloading..."), WideString(u"Product"));
    // The title is reported as the accessible name and the subtitle as the description.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Downloading..."));
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("Product"));
}

// The message area in a small placeholder (text area 170 x 70), so that a long message needs
// clipping.
class ContentBoxTest : public WidgetTest {
  protected:
    void SetUp() override {
        // English is selected before the box paints, because the box reads its message through
        // this table.
        languages.SelectByName(WideString(u"English"));
        host = MakeHost(200, 90, Qt::black);
        box.Create(host.get(), ControlId::kContentBox);
        ProcessEvents();
    }

    // Declared before box, which is built from it, so it is constructed first and destroyed last.
    LanguageTable languages{
        {TextId::kEnglish, TextId::kGerman, TextId::kSpanish, TextId::kFrench, TextId::kJapanese}};
    std::unique_ptr<QWidget> host;
    QuarnelContentBox box{languages};
};

TEST_F(ContentBoxTest, WithoutTextIdOnlyTheBackgroundIsDrawn) {
    // 17 pixels at the offscreen platform's 96 dpi.
    EXPECT_EQ(box.TextFont().pixelSize(), 17);
    const QImage image = Grab(box);
    // Any pixel other than the 250,250,250 fill would be ink.
    EXPECT_TRUE(InkBox(image, [](QRgb pixel) { return pixel != qRgb(250, 250, 250); }).isEmpty());
}

TEST_F(ContentBoxTest, LongMessageIsWrappedAndClippedInsideTheInsets) {
    // The message has no conversion, so the argument does not appear in the text.
    box.SetArgument(WideString(u"Kalvex Data Studio"));
    box.SetTextId(TextId::kDetailsNotRetrieved);
    const QImage image = Grab(box);
    const QRect ink = InkBox(image, Dark);
    // The insets are 20 left, 10 top, 10 right and 10 bottom, which leaves 170 x 70 inside a 200 x
    // 90 box.
    const QRect area(20, 10, 200 - 30, 90 - 20);
    EXPECT_EQ(box.TextRect(), area);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(area.contains(ink))
        << ink.x() << "," << ink.y() << " " << ink.right() << "," << ink.bottom();
    // Several lines, and the last visible one is cut at the inset bottom edge.
    EXPECT_GT(ink.height(), 2 * QFontMetrics(box.TextFont()).height());
    EXPECT_GE(ink.bottom(), area.bottom() - 2);
    // A point in the left inset keeps the fill colour.
    EXPECT_EQ(image.pixel(5, 45), qRgb(250, 250, 250));
}

TEST_F(ContentBoxTest, MessageFollowsTheLanguageAndRepaintsOnlyOnANewId) {
    const PaintCounter paints(&box);
    box.SetArgument(WideString(u"Product"));
    ProcessEvents();
    // Setting the argument alone schedules no paint.
    EXPECT_EQ(paints.Count(), 0);
    box.SetTextId(TextId::kDetailsNotRetrieved);
    // Repeating the same id adds no second update.
    box.SetTextId(TextId::kDetailsNotRetrieved);
    ProcessEvents();
    EXPECT_EQ(paints.Count(), 1);

    languages.SelectByName(WideString(u"German"));
    // The box is told to repaint after the language change; Text then gives the German message.
    box.update();
    ProcessEvents();
    EXPECT_EQ(box.Text(), WideString(u"Leider konnten die erforderlichen Informationen nicht vom "
                                     u"Kalvex Download Center abgerufen werden."));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    // The accessible name is the same text converted to QString.
    EXPECT_EQ(accessible->text(QAccessible::Name), ToQString(box.Text()));
}

// A bar the size of the dialog's: 569 x 29.
class ProgressBarTest : public WidgetTest {
  protected:
    // The same size as the host, so the bar fills it.
    static constexpr int kWidth = 569;
    static constexpr int kHeight = 29;

    void SetUp() override {
        host = MakeHost(kWidth, kHeight, Qt::black);
        bar.Create(host.get(), ControlId::kProgressBar);
        ProcessEvents();
    }

    std::unique_ptr<QWidget> host;
    QuarnelProgressBar bar;
};

TEST(ProgressBarSplitTest, SplitColumnTruncates) {
    // The split column truncates rather than rounds: 37% of 569 gives 210 and 99% of 12 gives 10.
    // 0% lands on column 1 and 100% on the last column, 568.
    EXPECT_EQ(QuarnelProgressBar::SplitColumn(0, 569), 1);
    EXPECT_EQ(QuarnelProgressBar::SplitColumn(37, 569), 210);
    EXPECT_EQ(QuarnelProgressBar::SplitColumn(50, 569), 284);
    EXPECT_EQ(QuarnelProgressBar::SplitColumn(100, 569), 568);
    EXPECT_EQ(QuarnelProgressBar::SplitColumn(99, 12), 10);
}

bool Near(QRgb pixel, QColor colour, int tolerance) {
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

TEST_F(ProgressBarTest, FillsUpToTheSplitWithTwoGradientsMeetingAtTheMiddle) {
    const QRgb white = qRgb(255, 255, 255);
    // The fill shades from the edge colour in the top row to the middle colour in the middle row
    // and back to near the edge colour in the bottom row.
    const QColor edge(100, 208, 243);
    const QColor middle(12, 61, 153);
    const int top = 2;
    const int bottom = kHeight - 2;
    // The fill covers rows 2 to 26, with white rows outside it; middleRow = 2 + 25 / 2 = 14.
    const int middleRow = top + (bottom - top) / 2;
    for (int position : {0, 50, 100}) {
        SCOPED_TRACE(position);
        bar.SetPosition(position);
        const QImage image = Grab(bar);
        const int split = QuarnelProgressBar::SplitColumn(position, kWidth);
        for (int y = 0; y < kHeight; ++y) {
            // Column 0, the last column and the split column stay white in every row. At 100% the
            // split is the last column, so the separate split check is skipped.
            EXPECT_EQ(image.pixel(0, y), white);
            EXPECT_EQ(image.pixel(kWidth - 1, y), white);
            if (split < kWidth - 1) {
                EXPECT_EQ(image.pixel(split, y), white);
            }
        }
        // At 0% the split is column 1, so there is no filled column to test.
        if (split == 1) {
            EXPECT_EQ(image.pixel(1, middleRow), white);
            continue;
        }
        // Checks the first and the last filled columns.
        for (int x : {1, split - 1}) {
            EXPECT_EQ(image.pixel(x, top - 1), white);
            EXPECT_EQ(image.pixel(x, top), edge.rgb());
            EXPECT_EQ(image.pixel(x, middleRow), middle.rgb());
            // The bottom fill row only nears the edge colour, within 15 per channel.
            EXPECT_TRUE(Near(image.pixel(x, bottom - 1), edge, 15));
            EXPECT_EQ(image.pixel(x, bottom), white);
        }
    }
}

TEST_F(ProgressBarTest, ClampsIgnoresNegativeAndRepaintsOnlyOnChange) {
    const PaintCounter paints(&bar);
    bar.SetPosition(150);
    ProcessEvents();
    // 150 is clamped to 100 and causes one repaint.
    EXPECT_EQ(bar.Position(), 100);
    EXPECT_EQ(paints.Count(), 1);
    bar.SetPosition(100);
    // Setting the clamped value again is no change, and a negative value is ignored rather than
    // clamped to 0, so neither causes a repaint.
    bar.SetPosition(-3);
    ProcessEvents();
    EXPECT_EQ(bar.Position(), 100);
    EXPECT_EQ(paints.Count(), 1);
}

TEST_F(ProgressBarTest, IsAProgressValueForAssistiveTechnology) {
    bar.SetPosition(37);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
    QAccessibleValueInterface* value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 37);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 100);
    // The value text is the percentage followed by a percent sign.
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("37%"));
}

}  // namespace
}  // namespace quarnel
