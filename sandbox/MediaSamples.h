#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

// Small media files made on the spot, so that tests and the demo world need no
// recorded samples: a tone as 16-bit mono WAV and a clip of pictures as
// Motion-JPEG in AVI (both played by the stock GStreamer plug-ins).
class MediaSamples {
public:
    static QByteArray wavTone(int milliseconds, int frequencyHz = 440, int sampleRate = 8000);
    // One JPEG per frame; every frame is the same size as the first.
    static QByteArray mjpegAvi(const QList<QImage>& frames, int framesPerSecond);
    // `count` frames of one colour with a white square moving across.
    static QList<QImage> colourFrames(const QSize& size, const QColor& colour, int count);
    // A drawn picture as the bytes of a file of `format` ("PNG", "JPEG" …).
    static QByteArray encoded(const QImage& image, const char* format, int quality = -1);
    // Writes bytes to a file; false when it could not.
    static bool write(const QString& path, const QByteArray& bytes);
};
