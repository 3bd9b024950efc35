/*
 * Counts the pixels of a window grab by colour and takes the commonest as the ground; contrast
 * runs from there to the pixel whose luminance lies farthest from it. Areas are cut to the shot,
 * and an empty one gives ground 0, share 0 and contrast 1.
 */
#include "ScreenColours.h"

#include <QHash>
#include <QWidget>

#include <cmath>

namespace {
double channel(int value)
{
    const double c = value / 255.0;
    // Undoes the sRGB curve: 0 stays 0, 255 becomes 1, and values up to 10 take the straight part.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb colour)
{
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

QHash<QRgb, int> census(const QImage& shot, const QRegion& area)
{
    QHash<QRgb, int> counts;
    for (const QRect& rect : area) {
        const QRect inside = rect.intersected(shot.rect());
        // Alpha is forced to opaque, so colours differing only there count as one.
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                ++counts[shot.pixel(x, y) | 0xFF000000u];
    }
    return counts;
}
} // namespace

namespace ScreenColours {

QImage shot(QWidget* window) { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

QRect areaOf(QWidget* window, QWidget* widget)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

QRgb ground(const QImage& shot, const QRegion& area)
{
    const QHash<QRgb, int> counts = census(shot, area);
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Of equally common colours the first in hash order wins, so a tie has no fixed outcome.
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

double groundShare(const QImage& shot, const QRegion& area)
{
    const QHash<QRgb, int> counts = census(shot, area);
    int total = 0;
    int most = 0;
    for (const int count : counts) {
        total += count;
        most = qMax(most, count);
    }
    return total ? double(most) / total : 0;
}

double textContrast(const QImage& shot, const QRect& area)
{
    const double back = luminance(ground(shot, area));
    double farthest = back;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const double l = luminance(shot.pixel(x, y));
            // Distance counts both ways, so light text on dark is found as well as dark on light.
            if (std::abs(l - back) > std::abs(farthest - back))
                farthest = l;
        }
    // White on black gives 1.05 / 0.05 = 21; an area of one colour gives 1.
    return (qMax(back, farthest) + 0.05) / (qMin(back, farthest) + 0.05);
}

} // namespace ScreenColours
