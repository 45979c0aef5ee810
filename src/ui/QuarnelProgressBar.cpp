#include "ui/QuarnelProgressBar.h"

#include <QAccessible>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "ui/PaintedControlAccessibility.h"
#include "ui/Placeholder.h"

namespace quarnel {
namespace {

constexpr int32_t kFull = 100;

// The colour of row `row` of `rows` in a vertical gradient from `from` (first row) towards `to`,
// which the row after the last would reach.
QColor GradientRow(const QColor& from, const QColor& to, int row, int rows) {
    const auto channel = [row, rows](int start, int end) {
        return start + (end - start) * row / rows;
    };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

// Fills device-pixel rows [top, bottom) between columns [left, right) with a gradient from `from`
// at the top row towards `to`.
void FillGradient(QPainter& painter, int left, int right, int top, int bottom, const QColor& from,
                  const QColor& to) {
    for (int row = top; row < bottom; ++row) {
        painter.fillRect(QRect(left, row, right - left, 1),
                         GradientRow(from, to, row - top, bottom - top));
    }
}

}  // namespace

QuarnelProgressBar::QuarnelProgressBar() {
    InstallPaintedControlAccessibility();
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QuarnelProgressBar::~QuarnelProgressBar() = default;

void QuarnelProgressBar::Create(QWidget* parent, int controlId) {
    PlaceInPlaceholder(*this, parent, controlId);
    backgroundColour_ = QColor(255, 255, 255);
    edgeColour_ = QColor(100, 208, 243);
    middleColour_ = QColor(12, 61, 153);
    created_ = true;
    show();
}

void QuarnelProgressBar::SetPosition(int32_t value) {
    if (value < 0) {
        return;
    }
    value = std::min(value, kFull);
    if (value == position_) {
        return;
    }
    position_ = value;
    update();
    QAccessibleValueChangeEvent event(this, position_);
    QAccessible::updateAccessibility(&event);
}

int QuarnelProgressBar::SplitColumn(int32_t position, int width) {
    return 1 + static_cast<int>(std::trunc(static_cast<double>(position) / kFull * (width - 2)));
}

void QuarnelProgressBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColour_);
    const int split = SplitColumn(position_, width());
    if (split <= 1) {
        return;
    }
    const int top = 2;
    const int bottom = height() - 2;
    const int middle = top + (bottom - top) / 2;
    // The gradients are computed per device pixel, so they stay smooth and their edges sharp at
    // any device pixel ratio.
    const qreal ratio = devicePixelRatioF();
    const auto device = [ratio](int logical) { return qRound(logical * ratio); };
    painter.scale(1 / ratio, 1 / ratio);
    FillGradient(painter, device(1), device(split), device(top), device(middle), edgeColour_,
                 middleColour_);
    FillGradient(painter, device(1), device(split), device(middle), device(bottom), middleColour_,
                 edgeColour_);
}

}  // namespace quarnel
