#pragma once

#include <QWidget>

#include "ui/DialogTemplate.h"

namespace quarnel {

// Puts a painted control into its placeholder, as each control's Create does: the control becomes
// the placeholder's child, covers it exactly and carries `controlId`. UI thread only.
inline void PlaceInPlaceholder(QWidget& control, QWidget* placeholder, int controlId) {
    control.setParent(placeholder);
    control.setProperty(kControlIdProperty, controlId);
    control.setGeometry(placeholder->rect());
}

}  // namespace quarnel
