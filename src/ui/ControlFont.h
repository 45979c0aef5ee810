#pragma once

#include <QFont>

namespace quarnel {

// The fonts of the painted controls and of the dialog. "Arial" resolves to its metric-compatible
// substitute (Liberation Sans) through fontconfig; glyphs it lacks, such as Japanese ones, come
// from the system's fallback fonts. UI thread only.

// A normal-weight (400) Arial of `points` points on a screen of `logicalDpi` dots per inch: its
// character height is FontHeightOfPoints(points, logicalDpi) pixels.
QFont MakeArialFont(int points, int logicalDpi);

// The dialog's own font (buttons, selector) at `points` points.
QFont MakeDialogFont(int points, int logicalDpi);

}  // namespace quarnel
