#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

class QWidget;

// Reading colours off a grab of the window, to tell whether what a user
// sees there can be read.
namespace ScreenColours {

// The window as drawn, every overlay included.
QImage shot(QWidget* window);
// Where the widget lies in that shot.
QRect areaOf(QWidget* window, QWidget* widget);
// The colour most pixels of the area have: the ground the text stands on.
QRgb ground(const QImage& shot, const QRegion& area);
// Share (0 to 1) of the area's pixels that have exactly the ground colour.
double groundShare(const QImage& shot, const QRegion& area);
// Contrast ratio (1 to 21, as for web text) between the area's ground and
// the pixel that stands out most from it: the core of the glyphs.
double textContrast(const QImage& shot, const QRect& area);

} // namespace ScreenColours
