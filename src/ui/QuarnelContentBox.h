#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QWidget>

#include "text/WideString.h"

namespace quarnel {

class LanguageTable;

// The dialog's message area: a light background and one message, chosen by text id and filled
// with one argument, in the dialog's current UI language. The message is resolved anew at every
// paint, so it follows a change of language; it is wrapped at word boundaries and line feeds and
// clipped to the area inside the insets, without scrolling. Repaints only when its text id changes.
//
// The dialog owns it together with the LanguageTable it reads, and calls it on the UI thread only.
// The object exists from the dialog's construction; its window from Create on. A text id set
// before Create is dropped. Assistive technology reads the message as the control's name.
class QuarnelContentBox : public QWidget {
  public:
    static constexpr int kLeftInset = 20;
    static constexpr int kInset = 10;  // top, right and bottom

    // `languages` must outlive the box.
    explicit QuarnelContentBox(const LanguageTable& languages);
    ~QuarnelContentBox() override;

    // Creates the window as a visible child of `parent` filling its client area, with child id
    // `controlId`, and makes the font (once) at the parent's logical dpi.
    void Create(QWidget* parent, int controlId);
    bool IsCreated() const { return created_; }

    // Stores the argument the message is formatted with; no repaint.
    void SetArgument(const WideString& argument);
    // Shows the message `textId` (0: none) and repaints, unless the window does not exist yet or
    // the id is the current one.
    void SetTextId(int textId);

    int TextId() const { return textId_; }
    // The message as last resolved.
    const WideString& Text() const { return text_; }
    // The area the message is drawn and clipped in.
    QRect TextRect() const;
    // Whether `text`, wrapped as the box wraps its message, ends within TextRect(): no line of it
    // is clipped. Meaningful once the window exists.
    bool Fits(const WideString& text) const;
    const QFont& TextFont() const { return font_; }
    QColor BackgroundColour() const { return backgroundColour_; }
    QColor TextColour() const { return textColour_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // text_ = the message of textId_ with the argument in the current language ("" for id 0);
    // keeps the accessible name in step.
    void ResolveText();

    const LanguageTable& languages_;
    QColor backgroundColour_;
    QColor textColour_;
    QFont font_;
    int textId_ = 0;
    WideString argument_;
    WideString text_;
    bool created_ = false;
    bool fontMade_ = false;
};

}  // namespace quarnel
