#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include "text/WideString.h"

namespace quarnel {

// The banner's two-line status text, painted over the banner picture: a title (20-point Arial)
// and an optional subtitle (12-point Arial), white, each centred horizontally on its own width,
// the title just above the banner's middle line and the subtitle just below it. It paints no
// background, so the picture shows through, and repaints only when its texts change.
//
// The dialog owns it and calls it on the UI thread only. The object exists from the dialog's
// construction; its window from Create on. Texts set before Create are dropped.
// Assistive technology reads the title as the control's name and the subtitle as its description.
class QuarnelInfoBox : public QWidget {
  public:
    // Distance in pixels of the title's bottom and the subtitle's top from the middle line.
    static constexpr int kLineGap = 5;

    QuarnelInfoBox();
    ~QuarnelInfoBox() override;

    // Creates the window as a visible child of `parent` filling its client area, with child id
    // `controlId`, and makes the fonts (once) at the parent's logical dpi.
    void Create(QWidget* parent, int controlId);
    bool IsCreated() const { return created_; }

    // Stores both lines and repaints, unless the window does not exist yet or both lines equal the
    // current ones. An absent subtitle is "".
    void SetText(const WideString& title, const WideString& subtitle = WideString());
    // SetText with the text of `textId` from the user's default text table (LoadDefaultText).
    void SetTextById(int textId, const WideString& subtitle = WideString());

    const WideString& Title() const { return title_; }
    const WideString& Subtitle() const { return subtitle_; }
    const QFont& TitleFont() const { return titleFont_; }
    const QFont& SubtitleFont() const { return subtitleFont_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    WideString title_;
    WideString subtitle_;
    QFont titleFont_;
    QFont subtitleFont_;
    QColor textColour_;
    bool created_ = false;
    bool fontsMade_ = false;
};

}  // namespace quarnel
