/*
 * Builds media bytes in memory, with no state kept between calls. Integers and four-character
 * codes are appended to byte arrays in little-endian order and wrapped from the inside out,
 * because a RIFF chunk states its length before its body. The WAV and AVI builders share these
 * helpers; the drawn frames can be fed to the AVI builder, and the results written to disk as they
 * are.
 */
#include "MediaSamples.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace {
void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void put16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

// Reads exactly four bytes, so shorter codes must be filled up with spaces, as "fmt " and "AVI "
// are.
void fourcc(QByteArray& out, const char* code) { out.append(code, 4); }

// A RIFF chunk: code, length, body, padded to an even length.
QByteArray chunk(const char* code, const QByteArray& body)
{
    QByteArray out;
    fourcc(out, code);
    // The stored length leaves out the eight header bytes and the padding: a body of 5 bytes
    // states 5 but takes 14 bytes in all.
    put32(out, static_cast<quint32>(body.size()));
    out.append(body);
    if (body.size() % 2)
        out.append('\0');
    return out;
}

// A LIST is a chunk whose body begins with a type code, so its stored length is four more than the
// given body.
QByteArray sampleList(const char* type, const QByteArray& body)
{
    QByteArray inner;
    fourcc(inner, type);
    inner.append(body);
    return chunk("LIST", inner);
}
} // namespace

QByteArray MediaSamples::wavTone(int milliseconds, int frequencyHz, int sampleRate)
{
    // Multiplied in 64 bits, since 8000 Hz times 300000 ms no longer fits an int. 250 ms at 8000
    // Hz give 2000 samples; a fraction of a sample is dropped.
    const int samples = static_cast<int>(qint64(sampleRate) * milliseconds / 1000);
    QByteArray pcm;
    pcm.reserve(samples * 2);
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / sampleRate;
        // The peak of 8000 stays well inside the 16-bit range. The value goes through qint16 first
        // because converting a negative double straight to an unsigned type is undefined.
        put16(pcm, static_cast<quint16>(static_cast<qint16>(8000 * std::sin(2 * std::numbers::pi * frequencyHz * t))));
    }
    QByteArray format;
    put16(format, 1); // PCM
    put16(format, 1); // mono
    put32(format, static_cast<quint32>(sampleRate));
    // Bytes per second, then bytes per sample and bits per sample. The three must agree: 8000 Hz
    // gives 16000, 2 and 16.
    put32(format, static_cast<quint32>(sampleRate * 2));
    put16(format, 2);
    put16(format, 16);
    QByteArray body;
    fourcc(body, "WAVE");
    body.append(chunk("fmt ", format));
    body.append(chunk("data", pcm));
    return chunk("RIFF", body);
}

QList<QImage> MediaSamples::colourFrames(const QSize& size, const QColor& colour, int count)
{
    // Shapes only: no fonts, so that a program without a GUI can make them.
    QList<QImage> frames;
    const int side = std::max(2, size.height() / 4);
    for (int i = 0; i < count; ++i) {
        QImage frame(size, QImage::Format_RGB32);
        frame.fill(colour);
        QPainter p(&frame);
        // Clear of the edges: a square flush with one looks like a fault of the picture.
        const int margin = side / 2;
        // The square travels evenly from one margin to the other. For 5 frames of 320x240, side is
        // 60 and margin 30, so x runs 30, 80, 130, 180, 230 and the last square ends at 290. A
        // single frame stays at the margin, which also avoids dividing by zero.
        const int x = margin + (count > 1 ? (size.width() - side - 2 * margin) * i / (count - 1) : 0);
        p.fillRect(QRect(x, (size.height() - side) / 2, side, side), Qt::white);
        frames.append(frame);
    }
    return frames;
}

// A quality of -1 leaves the choice to Qt. The result is empty when Qt cannot write the format.
QByteArray MediaSamples::encoded(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

QByteArray MediaSamples::mjpegAvi(const QList<QImage>& frames, int framesPerSecond)
{
    // The size comes from the first frame and the rate is a divisor below, so neither may be
    // missing.
    if (frames.isEmpty() || framesPerSecond <= 0)
        return {};
    const QSize size = frames.first().size();
    // Every frame is compressed before any header is written, because the headers come first in
    // the file and hold the frame count and the largest JPEG size.
    QList<QByteArray> jpegs;
    quint32 largest = 0;
    for (const QImage& frame : frames) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // A frame of another shape is stretched to the first one's size, not cropped, so that all
        // match the one size in the headers.
        frame.scaled(size).convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 85);
        largest = std::max<quint32>(largest, static_cast<quint32>(jpeg.size()));
        jpegs.append(jpeg);
    }
    const quint32 count = static_cast<quint32>(jpegs.size());
    const quint32 width = static_cast<quint32>(size.width());
    const quint32 height = static_cast<quint32>(size.height());

    QByteArray avih;
    // Microseconds per frame, cut to a whole number: 25 frames per second give 40000, 30 give
    // 33333. The stream header below holds the exact rate as rate divided by scale.
    put32(avih, 1000000 / framesPerSecond);
    put32(avih, largest * framesPerSecond);
    put32(avih, 0);
    put32(avih, 0x10); // has an index
    put32(avih, count);
    put32(avih, 0);
    put32(avih, 1); // streams
    put32(avih, largest);
    put32(avih, width);
    put32(avih, height);
    for (int i = 0; i < 4; ++i)
        put32(avih, 0);

    QByteArray strh;
    fourcc(strh, "vids");
    fourcc(strh, "MJPG");
    put32(strh, 0); // flags
    put16(strh, 0); // priority
    put16(strh, 0); // language
    put32(strh, 0); // initial frames
    put32(strh, 1); // scale
    put32(strh, static_cast<quint32>(framesPerSecond)); // rate
    put32(strh, 0); // start
    put32(strh, count); // length
    put32(strh, largest);
    put32(strh, 0xFFFFFFFF); // quality
    put32(strh, 0); // sample size
    put16(strh, 0);
    put16(strh, 0);
    put16(strh, static_cast<quint16>(width));
    put16(strh, static_cast<quint16>(height));

    QByteArray strf;
    // The length in bytes of this format block itself; adding or removing a field below would make
    // it wrong.
    put32(strf, 40);
    put32(strf, width);
    put32(strf, height);
    put16(strf, 1);
    put16(strf, 24);
    fourcc(strf, "MJPG");
    put32(strf, width * height * 3);
    for (int i = 0; i < 4; ++i)
        put32(strf, 0);

    const QByteArray header
        = sampleList("hdrl", chunk("avih", avih) + sampleList("strl", chunk("strh", strh) + chunk("strf", strf)));
    QByteArray movi;
    QByteArray index;
    quint32 offset = 4; // from the "movi" code
    for (const QByteArray& jpeg : std::as_const(jpegs)) {
        const QByteArray frameChunk = chunk("00dc", jpeg);
        fourcc(index, "00dc");
        put32(index, 0x10); // key frame
        put32(index, offset);
        put32(index, static_cast<quint32>(jpeg.size()));
        // Moves on by the whole chunk, while the index entry holds the bare JPEG length. A first
        // JPEG of 1001 bytes fills 8 + 1001 + 1 = 1010 bytes, so the second entry's offset is
        // 1014.
        offset += static_cast<quint32>(frameChunk.size());
        movi.append(frameChunk);
    }
    QByteArray body;
    fourcc(body, "AVI ");
    body.append(header);
    body.append(sampleList("movi", movi));
    body.append(chunk("idx1", index));
    return chunk("RIFF", body);
}

bool MediaSamples::write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Opening empties an existing file, even if the write then fails. A partial write counts as
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
