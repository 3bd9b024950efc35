#include "PictureFixtures.h"

#include "services/upload/JpegExif.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace fixtures {

QByteArray picture(const QSize& size, const char* format, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawLine(0, 0, size.width() - 1, size.height() - 1);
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
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

} // namespace fixtures
