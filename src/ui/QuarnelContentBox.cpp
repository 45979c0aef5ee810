#include "ui/QuarnelContentBox.h"

#include <QPainter>

#include "ui/ControlFont.h"
#include "ui/LanguageTable.h"
#include "ui/DialogTemplate.h"
#include "ui/PaintedControlAccessibility.h"
#include "ui/QtText.h"

namespace quarnel {
namespace {

constexpr int kTextPoints = 13;

}  // namespace

QuarnelContentBox::QuarnelContentBox(const LanguageTable& languages)
    : languages_(languages), backgroundColour_(250, 250, 250), textColour_(15, 15, 15) {
    InstallPaintedControlAccessibility();
    // Every pixel is painted, so nothing behind the box needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QuarnelContentBox::~QuarnelContentBox() = default;

void QuarnelContentBox::Create(QWidget* parent, int controlId) {
    setParent(parent);
    setProperty(kControlIdProperty, controlId);
    setGeometry(parent->rect());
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
    parentWidget()->update(geometry());
    update();
}

QRect QuarnelContentBox::TextRect() const {
    return rect().adjusted(kLeftInset, kInset, -kInset, -kInset);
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
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ToQString(text_));
}

}  // namespace quarnel
