#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

// Pictures made at test time: a gradient (so encoders have something to
// chew on) in a given format, optionally with an EXIF block.
namespace fixtures {
QByteArray picture(const QSize& size, const char* format, const QColor& colour = QColor(40, 120, 200));
// A JPEG with an EXIF block carrying this orientation and camera make.
QByteArray jpegWithExif(const QSize& size, int orientation, const QByteArray& make);
QString write(const QString& path, const QByteArray& bytes);
// A file that claims to be a JPEG: the JPEG signature (FF D8 FF) and then
// `size` - 3 bytes of noise, the same for the same seed.
QByteArray fakeJpeg(qsizetype size, quint32 seed = 1);
} // namespace fixtures
