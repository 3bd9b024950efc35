#pragma once

// Frame timing shared by the benchmarks of the scrolling lists: a painted
// frame's time, a list scrolled through a step at a time, and the pictures
// the platform double serves as covers.

#include <QAbstractItemView>
#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace bench {

// A large JPEG whose colours follow n, so that covers differ.
inline QByteArray coverJpeg(int n)
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 1600, 1200);
    g.setColorAt(0, QColor::fromHsv(n * 30 % 360, 160, 220));
    g.setColorAt(1, QColor::fromHsv(n * 30 % 360, 200, 90));
    p.fillRect(image.rect(), g);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// One frame: the view's viewport painted at once.
inline double frameMs(QAbstractItemView* view)
{
    QElapsedTimer t;
    t.start();
    view->viewport()->repaint();
    return t.nsecsElapsed() / 1e6;
}

struct Figures {
    double slowest = 0;
    double median = 0;
};

inline Figures figuresOf(std::vector<double> frames)
{
    std::sort(frames.begin(), frames.end());
    return Figures { frames.back(), frames[frames.size() / 2] };
}

// The view scrolled from its top to its end, 120 pixels a step, each step
// painted and timed.
inline std::vector<double> scrollThrough(QAbstractItemView* view)
{
    std::vector<double> frames;
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(0);
    for (int value = 0; value <= bar->maximum(); value += 120) {
        bar->setValue(value);
        frames.push_back(frameMs(view));
    }
    return frames;
}

} // namespace bench
