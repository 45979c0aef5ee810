#include "ui/QuarnelContentBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <climits>

#include "ui/ControlFont.h"
#include "ui/LanguageTable.h"
#include "ui/PaintedControlAccessibility.h"
#include "ui/Placeholder.h"
#include "ui/QtText.h"

namespace quarnel {
namespace {

constexpr int kTextPoints = 13;

// Lays `text` out in `layout`, broken into lines of `width` at word boundaries and line feeds,
// each line as high as the font, while the lines start above `height`; returns the height the
// laid-out lines take.
int LayOutWrapped(QTextLayout& layout, const QString& text, const QFont& font, int width,
                  int height) {
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(lines);
    layout.setFont(font);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const int lineHeight = QFontMetrics(font).height();
    int top = 0;
    layout.beginLayout();
    for (; top < height; top += lineHeight) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        line.setPosition(QPointF(0, top));
    }
    layout.endLayout();
    return top;
}

// Draws `text` from the top-left of `area` as LayOutWrapped lays it out; the painter's clip cuts
// off a last line that does not fit.
void DrawWrapped(QPainter& painter, const QRect& area, const QString& text, const QFont& font) {
    QTextLayout layout;
    LayOutWrapped(layout, text, font, area.width(), area.height());
    layout.draw(&painter, area.topLeft());
}

}  // namespace

QuarnelContentBox::QuarnelContentBox(const LanguageTable& languages)
    : languages_(languages), backgroundColour_(250, 250, 250), textColour_(15, 15, 15) {
    InstallPaintedControlAccessibility();
    // Every pixel is painted, so nothing behind the box needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QuarnelContentBox::~QuarnelContentBox() = default;

void QuarnelContentBox::Create(QWidget* parent, int controlId) {
    PlaceInPlaceholder(*this, parent, controlId);
    if (!fontMade_) {
        font_ = MakeArialFont(kTextPoints, parent->logicalDpiY());
        fontMade_ = true;
    }
    created_ = true;
    show();
}

void QuarnelContentBox::SetArgument(const WideString& argument) {
    argument_ = argument;
}

void QuarnelContentBox::SetTextId(int textId) {
    if (!created_ || textId == textId_) {
        return;
    }
    textId_ = textId;
    ResolveText();
    // The box covers its placeholder completely, so repainting the box repaints all there is.
    update();
}

QRect QuarnelContentBox::TextRect() const {
    return rect().adjusted(kLeftInset, kInset, -kInset, -kInset);
}

bool QuarnelContentBox::Fits(const WideString& text) const {
    const QRect area = TextRect();
    QTextLayout layout;
    const int needed = LayOutWrapped(layout, ToQString(text), font_, area.width(), INT_MAX / 2);
    return needed <= area.height();
}

void QuarnelContentBox::ResolveText() {
    // Id 0 means no message: nothing is left over from an earlier one.
    text_ = textId_ == 0 ? WideString() : languages_.FormatText(textId_, argument_);
    const QString name = ToQString(text_);
    if (accessibleName() != name) {
        setAccessibleName(name);
    }
}

void QuarnelContentBox::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColour_);
    ResolveText();
    if (text_.IsEmpty()) {
        return;
    }
    const QRect area = TextRect();
    painter.setClipRect(area);
    painter.setFont(font_);
    painter.setPen(textColour_);
    DrawWrapped(painter, area, ToQString(text_), font_);
}

}  // namespace quarnel
