#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>

namespace quarnel {

// The download's progress bar: a white bar whose left part, in proportion to the position (0 to
// 100 percent), is filled with two vertical gradients, light at the top and bottom edges and dark
// at the middle line. Repaints only when the position changes.
//
// The dialog owns it and calls it on the UI thread only. The object exists from the dialog's
// construction; its window from Create on. Assistive technology sees a progress bar whose value
// runs from 0 to 100, with a value-change event at every change.
class QuarnelProgressBar : public QWidget {
  public:
    QuarnelProgressBar();
    ~QuarnelProgressBar() override;

    // Creates the window as a visible child of `parent` filling its client area, with child id
    // `controlId`.
    void Create(QWidget* parent, int controlId);
    bool IsCreated() const { return created_; }

    // Shows `value` percent: above 100 counts as 100, a negative value is ignored, the current
    // value changes nothing.
    void SetPosition(int32_t value);
    int32_t Position() const { return position_; }

    // The first column right of the filled part for a bar `width` pixels wide at `position`
    // percent: 1 + trunc(position / 100 * (width - 2)). The filled part spans columns 1 to
    // split - 1; nothing is filled at 0 percent.
    static int SplitColumn(int32_t position, int width);

    QColor EdgeColour() const { return edgeColour_; }
    QColor MiddleColour() const { return middleColour_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int32_t position_ = 0;
    QColor backgroundColour_;
    QColor edgeColour_;
    QColor middleColour_;
    bool created_ = false;
};

}  // namespace quarnel
