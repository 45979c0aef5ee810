#include "ui/ControlFont.h"

#include <QStringList>

#include "ui/DialogTemplate.h"

namespace quarnel {
namespace {

QFont MakeFont(const QStringList& families, int points, int logicalDpi) {
    QFont font;
    font.setFamilies(families);
    // A character height, like the negative height of a Windows font: Qt's pixel size is the em
    // height, without internal leading.
    font.setPixelSize(-FontHeightOfPoints(points, logicalDpi));
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace

QFont MakeArialFont(int points, int logicalDpi) {
    return MakeFont({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")}, points,
                    logicalDpi);
}

QFont MakeDialogFont(int points, int logicalDpi) {
    // The dialog font's own face is rarely installed here; the same metric-compatible sans serif
    // as Arial's takes its place.
    return MakeFont({QStringLiteral("MS Shell Dlg"), QStringLiteral("Liberation Sans")}, points,
                    logicalDpi);
}

}  // namespace quarnel
