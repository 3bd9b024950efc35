// The compressed copy of a 24 MP JPEG against the bare Qt work it rests on:
// a scaled decode with QImageReader and an encode with QImageWriter, same
// size, same quality. Rounds alternate so both see the same machine load;
// the medians are compared.

#include "services/upload/PictureCompressor.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Builds the same JPEG bytes' worth of picture on each run: the ellipses' places, sizes and hues
// follow from the index alone, wrapped into the picture by the modulo.
QByteArray makePicture(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(20, 90, 160));
    gradient.setColorAt(1, QColor(230, 180, 60));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 400; ++i) {
        painter.setPen(QColor::fromHsv((i * 37) % 360, 200, 220));
        painter.drawEllipse(QPoint((i * 7919) % size.width(), (i * 104729) % size.height()), 40 + i % 90, 30 + i % 70);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

QByteArray bare(const QString& path, const QSize& target)
{
    QImageReader reader(path);
    // Must be set before read(), which then returns the image already at the target size.
    reader.setScaledSize(target);
    const QImage image = reader.read();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(PictureCompressor::Quality);
    writer.write(image);
    return bytes;
}

// Sorts its own copy, so the caller's order stays. The list must not be empty; with an even count
// the upper middle value is taken, such as the third of four.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Three rounds at least: an argument that is no number reads as 0 and is raised to 3.
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 7;
    const QSize size(6000, 4000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IMG_24MP.jpg"));
    {
        // The file closes at the end of this block, so its buffered bytes are written out before
        // either side reads the path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(makePicture(size)) <= 0) {
            std::fprintf(stderr, "cannot write the picture\n");
            return 2;
        }
    }
    const QSize target = PictureCompressor::targetSize(size);

    std::vector<double> ours;
    std::vector<double> reference;
    QElapsedTimer timer;
    // One warm-up of each: file cache and plug-in loading.
    (void)PictureCompressor::encodeCopy(path);
    (void)bare(path, target);
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        const auto copy = PictureCompressor::encodeCopy(path);
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        const QByteArray plain = bare(path, target);
        reference.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Checked after both timings, so the check costs neither side. A failed copy could return
        // early and pull the median down, so the run stops with status 2, apart from the 1 of a
        // missed target.
        if (!copy || plain.isEmpty()) {
            std::fprintf(stderr, "no copy was made\n");
            return 2;
        }
    }
    // Below 1 the compressor is the faster one. Medians of 220 ms and 200 ms give 1.10 and status
    // 0; 240 ms against 200 ms gives 1.20 and status 1.
    const double ratio = median(ours) / median(reference);
    std::printf("compressed copy of a %dx%d JPEG to %dx%d: %.1f ms, bare decode+encode %.1f ms, ratio %.3f "
                "(target <= 1.15, %d rounds)\n",
        size.width(), size.height(), target.width(), target.height(), median(ours), median(reference), ratio, rounds);
    return ratio <= 1.15 ? 0 : 1;
}
