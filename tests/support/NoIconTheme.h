#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStringList>

#include <cstdlib>

// While it lives, no desktop icon theme can be found, as on a desktop that
// installs none: whatever draws an icon must take it from our resources.
class NoIconTheme {
public:
    NoIconTheme()
        : m_searchPaths(QIcon::themeSearchPaths())
        , m_fallbackPaths(QIcon::fallbackSearchPaths())
        , m_themeName(QIcon::themeName())
    {
        QIcon::setThemeSearchPaths({});
        QIcon::setFallbackSearchPaths({});
        QIcon::setThemeName(QStringLiteral("none-installed"));
    }
    ~NoIconTheme()
    {
        QIcon::setThemeSearchPaths(m_searchPaths);
        QIcon::setFallbackSearchPaths(m_fallbackPaths);
        QIcon::setThemeName(m_themeName);
    }
    NoIconTheme(const NoIconTheme&) = delete;
    NoIconTheme& operator=(const NoIconTheme&) = delete;

    // Pixels at least half opaque in `colour` (give or take the rounding of
    // their blending): the ink of an icon.
    static int inkOf(const QImage& image, const QColor& colour)
    {
        int count = 0;
        const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                const QColor pixel = plain.pixelColor(x, y);
                count += pixel.alpha() >= 128 && std::abs(pixel.red() - colour.red()) <= 8
                        && std::abs(pixel.green() - colour.green()) <= 8 && std::abs(pixel.blue() - colour.blue()) <= 8
                    ? 1
                    : 0;
            }
        }
        return count;
    }
    static int inkOf(const QPixmap& pixmap, const QColor& colour) { return inkOf(pixmap.toImage(), colour); }
    static int inkOf(const QIcon& icon, const QColor& colour, int side = 16)
    {
        return inkOf(icon.pixmap(QSize(side, side)), colour);
    }

private:
    QStringList m_searchPaths;
    QStringList m_fallbackPaths;
    QString m_themeName;
};
