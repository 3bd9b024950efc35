/*
 * Builds picture bytes in memory and can put them on disk. `jpegWithExif` inserts its block into a
 * JPEG from `picture`, while `fakeJpeg` encodes nothing.
 */
#include "PictureFixtures.h"

#include "services/upload/JpegExif.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>

namespace fixtures {

QByteArray picture(const QSize& size, const char* format, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawLine(0, 0, size.width() - 1, size.height() - 1);
    // The corner block takes a tenth of each side but at least one pixel: 200 x 100 gets 20 x 10,
    // and 5 x 5 gets 1 x 1.
    painter.fillRect(QRect(0, 0, qMax(1, size.width() / 10), qMax(1, size.height() / 10)), Qt::red);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(80);
    writer.write(image);
    return bytes;
}

QByteArray jpegWithExif(const QSize& size, int orientation, const QByteArray& make)
{
    return JpegExif::insert(picture(size, "jpeg"), JpegExif::build(orientation, make));
}

QString write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // An empty path tells the caller that the file could not be opened.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

} // namespace fixtures

QByteArray fixtures::fakeJpeg(qsizetype size, quint32 seed)
{
    // The signature must fit, so a size of 0 still gives 3 bytes.
    QByteArray bytes(std::max<qsizetype>(size, 3), Qt::Uninitialized);
    QRandomGenerator noise(seed);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(noise.bounded(256));
    bytes[0] = char(0xFF);
    bytes[1] = char(0xD8);
    bytes[2] = char(0xFF);
    return bytes;
}
