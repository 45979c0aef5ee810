#pragma once

#include <QString>

#include "text/WideString.h"

namespace quarnel {

// Conversions between the program's WideString and Qt's QString; both hold UTF-16 code units, so
// nothing is lost either way. For the UI thread's widgets, but safe anywhere.

inline QString ToQString(const WideString& text) {
    return QString::fromStdU16String(text);
}

inline WideString ToWideString(const QString& text) {
    return WideString(text.toStdU16String());
}

}  // namespace quarnel
