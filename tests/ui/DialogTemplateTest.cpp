/*
 * Checks the conversion of dialog units to pixels at a given dpi, and of point sizes to negative
 * font heights.
 */
#include "ui/DialogTemplate.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

// Compares all four fields, so each expectation checks position and size together.
bool operator==(const DialogRect& a, const DialogRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(DialogTemplateTest, DialogUnitsMapToPixelsWithTheDialogFontsBaseUnits) {
    // 6/4 and 13/8 pixels per unit at 96 dpi, halves rounded up.
    EXPECT_TRUE(DialogUnitsToPixels(kWizardSize, 96) == (DialogRect{0, 0, 590, 437}));
    EXPECT_TRUE(DialogUnitsToPixels(kBannerRect, 96) == (DialogRect{11, 11, 569, 145}));
    EXPECT_TRUE(DialogUnitsToPixels(kProgressPlaceholderRect, 96) ==
                (DialogRect{11, 362, 569, 29}));
    EXPECT_TRUE(DialogUnitsToPixels(kCancelRect, 96) == (DialogRect{504, 403, 75, 23}));
    // Twice the dpi, twice the pixels (before rounding).
    EXPECT_TRUE(DialogUnitsToPixels(kBannerRect, 192) == (DialogRect{21, 23, 1137, 289}));
}

TEST(DialogTemplateTest, FontHeightIsNegativeAndRounded) {
    // Height is minus points × dpi / 72, rounded: 20 × 96 / 72 = 26.67 gives -27, 8 gives 10.67
    // and so -11, and 13 at 120 dpi gives 21.67 and so -22.
    EXPECT_EQ(FontHeightOfPoints(20, 96), -27);
    EXPECT_EQ(FontHeightOfPoints(12, 96), -16);
    EXPECT_EQ(FontHeightOfPoints(13, 96), -17);
    EXPECT_EQ(FontHeightOfPoints(8, 96), -11);
    EXPECT_EQ(FontHeightOfPoints(13, 120), -22);
}

}  // namespace
}  // namespace quarnel
