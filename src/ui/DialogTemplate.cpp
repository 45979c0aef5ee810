#include "ui/DialogTemplate.h"

#include <cstdint>

namespace quarnel {
namespace {

constexpr int64_t kBaseDpi = 96;
constexpr int64_t kHorizontalBase = 6;  // pixels per 4 horizontal units at 96 dpi
constexpr int64_t kVerticalBase = 13;   // pixels per 8 vertical units at 96 dpi

// value * numerator / denominator rounded to the nearest integer, halves away from zero.
int MultiplyDivide(int64_t value, int64_t numerator, int64_t denominator) {
    const int64_t product = value * numerator;
    const int64_t half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

int Horizontal(int units, int logicalDpi) {
    return MultiplyDivide(units, kHorizontalBase * logicalDpi, 4 * kBaseDpi);
}

int Vertical(int units, int logicalDpi) {
    return MultiplyDivide(units, kVerticalBase * logicalDpi, 8 * kBaseDpi);
}

}  // namespace

DialogRect DialogUnitsToPixels(const DialogRect& units, int logicalDpi) {
    return DialogRect{Horizontal(units.x, logicalDpi), Vertical(units.y, logicalDpi),
                      Horizontal(units.width, logicalDpi), Vertical(units.height, logicalDpi)};
}

int PixelsAtDpi(int pixels, int logicalDpi) {
    return MultiplyDivide(pixels, logicalDpi, kBaseDpi);
}

int FontHeightOfPoints(int points, int logicalDpi) {
    return -MultiplyDivide(points, logicalDpi, 72);
}

}  // namespace quarnel
