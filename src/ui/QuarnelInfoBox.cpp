#include "ui/QuarnelInfoBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include "ui/ControlFont.h"
#include "ui/DefaultText.h"
#include "ui/PaintedControlAccessibility.h"
#include "ui/Placeholder.h"
#include "ui/QtText.h"

namespace quarnel {
namespace {

constexpr int kTitlePoints = 20;
constexpr int kSubtitlePoints = 12;

// The size of `text`'s bounding box as drawing it measures it: lines broken only at line feeds,
// as wide as the widest line, each line as high as the font.
QSize MeasureText(const QString& text, const QFont& font) {
    const QFontMetrics metrics(font);
    const QStringList lines = text.split(QLatin1Char('\n'));
    int width = 0;
    for (const QString& line : lines) {
        width = std::max(width, metrics.horizontalAdvance(line));
    }
    return QSize(width, metrics.height() * static_cast<int>(lines.size()));
}

// Draws `text` as one line, its bounding box's top-left corner at `topLeft`, without wrapping.
void DrawLine(QPainter& painter, const QFont& font, QPoint topLeft, const QString& text) {
    painter.setFont(font);
    painter.drawText(QPoint(topLeft.x(), topLeft.y() + QFontMetrics(font).ascent()), text);
}

}  // namespace

QuarnelInfoBox::QuarnelInfoBox() {
    InstallPaintedControlAccessibility();
}

QuarnelInfoBox::~QuarnelInfoBox() = default;

void QuarnelInfoBox::Create(QWidget* parent, int controlId) {
    PlaceInPlaceholder(*this, parent, controlId);
    if (!fontsMade_) {
        titleFont_ = MakeArialFont(kTitlePoints, parent->logicalDpiY());
        subtitleFont_ = MakeArialFont(kSubtitlePoints, parent->logicalDpiY());
        fontsMade_ = true;
    }
    textColour_ = QColor(255, 255, 255);
    created_ = true;
    show();
}

void QuarnelInfoBox::SetText(const WideString& title, const WideString& subtitle) {
    if (!created_ || (title == title_ && subtitle == subtitle_)) {
        return;
    }
    title_ = title;
    subtitle_ = subtitle;
    setAccessibleName(ToQString(title_));
    setAccessibleDescription(ToQString(subtitle_));
    // The box is transparent: repainting the picture under it repaints the box as well, once.
    parentWidget()->update(geometry());
}

void QuarnelInfoBox::SetTextById(int textId, const WideString& subtitle) {
    SetText(LoadDefaultText(textId), subtitle);
}

void QuarnelInfoBox::paintEvent(QPaintEvent* /*event*/) {
    if (title_.IsEmpty()) {
        return;
    }
    const int centreX = width() / 2;
    const int centreY = height() / 2;
    const QString title = ToQString(title_);
    const QSize titleSize = MeasureText(title, titleFont_);

    QPainter painter(this);
    painter.setPen(textColour_);
    if (subtitle_.IsEmpty()) {
        DrawLine(painter, titleFont_,
                 QPoint(centreX - titleSize.width() / 2, centreY - titleSize.height() / 2), title);
        return;
    }
    const QString subtitle = ToQString(subtitle_);
    const QSize subtitleSize = MeasureText(subtitle, subtitleFont_);
    DrawLine(painter, titleFont_,
             QPoint(centreX - titleSize.width() / 2, centreY - titleSize.height() - kLineGap),
             title);
    DrawLine(painter, subtitleFont_, QPoint(centreX - subtitleSize.width() / 2, centreY + kLineGap),
             subtitle);
}

}  // namespace quarnel
