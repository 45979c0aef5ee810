#pragma once

namespace quarnel {

// Dialog template 102, the wizard's one window: its size and the rectangles of its controls in
// dialog units, the same for every language, and the mapping of dialog units to pixels. The wizard
// dialog builds its controls from these; plain data, usable on any thread.

struct DialogRect {
    int x;
    int y;
    int width;
    int height;
};

// Control ids of the template, and of the painted controls created inside the placeholders.
namespace ControlId {
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kProgressPlaceholder = 1000;
inline constexpr int kInfoPlaceholder = 1001;
inline constexpr int kBanner = 1002;
inline constexpr int kLanguageSelector = 1004;
inline constexpr int kInfoBox = 101;
inline constexpr int kContentBox = 102;
inline constexpr int kProgressBar = 103;
}  // namespace ControlId

// The name of the property that carries a control's id on its widget.
inline constexpr const char* kControlIdProperty = "quarnelControlId";

inline constexpr DialogRect kWizardSize = {0, 0, 393, 269};
// The dialog font: 8 points. On Windows the dialog units derive from it; here they are fixed
// (see DialogUnitsToPixels).
inline constexpr int kDialogFontPoints = 8;

inline constexpr DialogRect kOkRect = {173, 248, 50, 14};
inline constexpr DialogRect kCancelRect = {336, 248, 50, 14};
// The selector's height includes its dropped-down list.
inline constexpr DialogRect kLanguageSelectorRect = {7, 250, 50, 50};
inline constexpr DialogRect kBannerRect = {7, 7, 379, 89};
inline constexpr DialogRect kInfoPlaceholderRect = {7, 102, 379, 115};
inline constexpr DialogRect kProgressPlaceholderRect = {7, 223, 379, 18};

// The pixel rectangle of `units` on a screen of `logicalDpi` dots per inch. One horizontal unit is
// 6/4 pixels and one vertical unit 13/8 pixels at 96 dpi (the base units of the 8-point dialog
// font), scaled by logicalDpi / 96; each of x, y, width and height is rounded to the nearest
// pixel, halves away from zero.
DialogRect DialogUnitsToPixels(const DialogRect& units, int logicalDpi);

// A length of `pixels` at 96 dpi on a screen of `logicalDpi`, rounded like DialogUnitsToPixels.
int PixelsAtDpi(int pixels, int logicalDpi);

// -(points * logicalDpi / 72) rounded to the nearest integer: a font's character height in pixels,
// negative as the font's height field carries it.
int FontHeightOfPoints(int points, int logicalDpi);

}  // namespace quarnel
