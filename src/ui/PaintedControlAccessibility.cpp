/*
 * Registers a Qt accessibility factory for the painted controls. The progress bar gets an
 * interface reporting its position both as a value and as percent text. The banner and message
 * boxes get a plain static-text widget interface, which reads the widget's accessible name and
 * description. Any other object gets null, so Qt falls back to its other factories. A
 * function-local static makes only the first call register.
 */
#include "ui/PaintedControlAccessibility.h"

#include <QAccessibleWidget>

#include "ui/QuarnelContentBox.h"
#include "ui/QuarnelInfoBox.h"
#include "ui/QuarnelProgressBar.h"

namespace quarnel {
namespace {

constexpr int kMinimum = 0;
constexpr int kMaximum = 100;

class ProgressBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit ProgressBarAccessible(QuarnelProgressBar* bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    // Hands out the value interface that Qt asks for before calling currentValue and the range
    // methods.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value) {
            // Position 42 reads as "42%".
            return QStringLiteral("%1%").arg(Bar()->Position());
        }
        return QAccessibleWidget::text(type);
    }

    QVariant currentValue() const override { return Bar()->Position(); }
    // The bar shows the download's progress; assistive technology cannot set it.
    void setCurrentValue(const QVariant& /*value*/) override {}
    // The range 0 to 100 matches SetPosition, which clamps above 100 and ignores negative values.
    QVariant maximumValue() const override { return kMaximum; }
    QVariant minimumValue() const override { return kMinimum; }
    QVariant minimumStepSize() const override { return 1; }

  private:
    const QuarnelProgressBar* Bar() const {
        // The static_cast holds because the factory constructs this class only for a
        // QuarnelProgressBar.
        return static_cast<const QuarnelProgressBar*>(widget());
    }
};

QAccessibleInterface* PaintedControlFactory(const QString& /*className*/, QObject* object) {
    if (auto* bar = dynamic_cast<QuarnelProgressBar*>(object)) {
        return new ProgressBarAccessible(bar);
    }
    if (dynamic_cast<QuarnelInfoBox*>(object) != nullptr ||
        dynamic_cast<QuarnelContentBox*>(object) != nullptr) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StaticText);
    }
    return nullptr;
}

}  // namespace

void InstallPaintedControlAccessibility() {
    // The lambda runs once, when the static is first initialised, so controls calling this in
    // their constructors register the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(PaintedControlFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace quarnel
