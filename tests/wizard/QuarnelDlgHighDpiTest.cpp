#include "wizard/QuarnelDlg.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include "ui/DialogTemplate.h"
#include "ui/OffscreenApplication.h"
#include "ui/TextIds.h"
#include "wizard/TestDialog.h"

namespace quarnel {
namespace {

// Two device pixels per logical pixel. The scale factor is set before this executable's one
// application is made.
TEST(QuarnelDlgHighDpiTest, KeepsItsLayoutAndDrawsAtDevicePixels) {
    qputenv("QT_SCALE_FACTOR", "2");
    testing::Application();
    testing::TestDialog dialog(u"en");
    dialog.SetUpWindow();
    ASSERT_EQ(dialog.devicePixelRatioF(), 2.0);
    dialog.show();
    dialog.InfoBox().SetText(WideString(u"Downloading..."));
    dialog.ContentBox().SetTextId(TextId::kClosingNoteWithTerm);
    dialog.ProgressBar().SetPosition(50);
    testing::ProcessEvents();

    EXPECT_EQ(dialog.size(), QSize(590, 437));
    EXPECT_EQ(dialog.GetDlgItem(ControlId::kBanner)->geometry(), QRect(11, 11, 567, 143));
    const QPixmap picture = static_cast<QLabel*>(dialog.GetDlgItem(ControlId::kBanner))->pixmap();
    EXPECT_EQ(picture.devicePixelRatio(), 2.0);
    EXPECT_EQ(picture.size(), QSize(1134, 286)) << "the double-size drawing, not an enlargement";

    const QImage image = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(1180, 874));
    // The bar's filled part ends on a device-pixel edge: no blended column.
    const int split = 2 * (11 + 284);
    const int middleRow = 2 * (362 + 14);
    EXPECT_EQ(image.pixel(split - 1, middleRow), qRgb(12, 61, 153));
    EXPECT_EQ(image.pixel(split, middleRow), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(2 * 12, 2 * 364), qRgb(100, 208, 243));

    // The message is drawn at device resolution: many 2 x 2 blocks are not uniform, which an
    // enlarged low-resolution drawing would never give.
    int detailed = 0;
    for (int y = 2 * 176; y < 2 * 220; y += 2) {
        for (int x = 2 * 31; x < 2 * 400; x += 2) {
            detailed += image.pixel(x, y) != image.pixel(x + 1, y + 1) ? 1 : 0;
        }
    }
    EXPECT_GT(detailed, 200);
}

}  // namespace
}  // namespace quarnel
