/*
 * Finds, edits and puts back the EXIF block of a JPEG held in memory, working on raw bytes without
 * decoding the picture. A payload taken out by extract goes through readTiff and orientationEntry
 * for its orientation to be read or reset, and insert wraps it in a new segment. Offsets stored
 * inside TIFF data count from the TIFF header, which sits six bytes into the payload, so TiffStart
 * is added before they index it. Nothing is kept between calls.
 */
#include "services/upload/JpegExif.h"

#include <QtEndian>

namespace {
// The explicit length keeps both zero bytes; a plain C string would end at the first.
const QByteArray ExifHeader("Exif\0\0", 6);
constexpr quint16 OrientationTag = 0x0112;
constexpr int TiffStart = 6;

struct Tiff {
    bool little = false;
    quint32 ifd0 = 0;
};

// Neither this nor its two siblings checks bounds: the caller must know that the bytes at `at`
// exist.
quint16 read16(const QByteArray& b, qsizetype at, bool little)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
}

quint32 read32(const QByteArray& b, qsizetype at, bool little)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
}

void write16(QByteArray& b, qsizetype at, quint16 v, bool little)
{
    auto* p = reinterpret_cast<uchar*>(b.data() + at);
    if (little)
        qToLittleEndian<quint16>(v, p);
    else
        qToBigEndian<quint16>(v, p);
}

bool readTiff(const QByteArray& payload, Tiff& tiff)
{
    if (!payload.startsWith(ExifHeader) || payload.size() < TiffStart + 8)
        return false;
    const QByteArray order = payload.mid(TiffStart, 2);
    if (order == "II")
        tiff.little = true;
    else if (order != "MM")
        return false;
    if (read16(payload, TiffStart + 2, tiff.little) != 42)
        return false;
    tiff.ifd0 = read32(payload, TiffStart + 4, tiff.little);
    // Only the entry count is known to fit after this; orientationEntry checks each entry itself.
    return qsizetype(TiffStart) + tiff.ifd0 + 2 <= payload.size();
}

// Offset of the orientation entry in the payload, -1 when there is none.
qsizetype orientationEntry(const QByteArray& payload, const Tiff& tiff)
{
    const qsizetype ifd = TiffStart + tiff.ifd0;
    const quint16 count = read16(payload, ifd, tiff.little);
    for (quint16 i = 0; i < count; ++i) {
        // Entries are 12 bytes each after the two-byte count: with ifd0 = 8 the directory is at
        // 14, its first entry at 16, the second at 28.
        const qsizetype entry = ifd + 2 + qsizetype(i) * 12;
        if (entry + 12 > payload.size())
            return -1;
        if (read16(payload, entry, tiff.little) == OrientationTag)
            return entry;
    }
    return -1;
}
} // namespace

QByteArray JpegExif::extract(const QByteArray& jpeg)
{
    if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8)
        return {};
    qsizetype at = 2;
    while (at + 4 <= jpeg.size()) {
        if (uchar(jpeg[at]) != 0xFF)
            return {};
        const uchar marker = uchar(jpeg[at + 1]);
        // Start of scan or end of image: no metadata past here.
        if (marker == 0xDA || marker == 0xD9)
            return {};
        // The length counts its own two bytes but not the marker's two. An APP0 of length 16 at
        // offset 2 therefore moves `at` to 20.
        const quint16 length = qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(jpeg.constData() + at + 2));
        if (length < 2 || at + 2 + length > jpeg.size())
            return {};
        if (marker == 0xE1) {
            const QByteArray payload = jpeg.mid(at + 4, length - 2);
            // APP1 also carries other data, such as XMP; those segments are passed over and the
            // walk goes on.
            if (payload.startsWith(ExifHeader))
                return payload;
        }
        at += 2 + length;
    }
    return {};
}

int JpegExif::orientation(const QByteArray& payload)
{
    Tiff tiff;
    if (!readTiff(payload, tiff))
        return 0;
    const qsizetype entry = orientationEntry(payload, tiff);
    // Tag, type and count fill the first eight bytes of an entry, then comes the value.
    return entry < 0 ? 0 : read16(payload, entry + 8, tiff.little);
}

bool JpegExif::resetOrientation(QByteArray& payload)
{
    Tiff tiff;
    if (!readTiff(payload, tiff))
        return false;
    const qsizetype entry = orientationEntry(payload, tiff);
    // Overwriting two bytes in place shifts nothing, so the other offsets in the block stay valid.
    if (entry >= 0)
        write16(payload, entry + 8, 1, tiff.little);
    return true;
}

QByteArray JpegExif::insert(const QByteArray& jpeg, const QByteArray& payload)
{
    // The 16-bit segment length includes itself, which leaves at most 65533 bytes for the payload.
    if (payload.isEmpty() || payload.size() + 2 > 0xFFFF || jpeg.size() < 4 || uchar(jpeg[0]) != 0xFF
        || uchar(jpeg[1]) != 0xD8)
        return jpeg;
    qsizetype at = 2;
    if (uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0 && jpeg.size() >= 6) {
        const quint16 length = qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(jpeg.constData() + 4));
        if (2 + 2 + length <= jpeg.size())
            at = 2 + 2 + length;
    }
    QByteArray segment("\xFF\xE1", 2);
    const quint16 length = quint16(payload.size() + 2);
    segment.append(char(length >> 8));
    segment.append(char(length & 0xFF));
    segment.append(payload);
    return jpeg.left(at) + segment + jpeg.mid(at);
}

QByteArray JpegExif::build(int orientation, const QByteArray& make)
{
    // Big-endian TIFF, IFD0 with Make (ASCII) and Orientation (SHORT).
    QByteArray b = ExifHeader;
    b += QByteArray("MM\0\x2A\0\0\0\x08", 8);
    const QByteArray makeText = make + '\0';
    // Comes to 38, counted from the TIFF header: header 8, entry count 2, two entries 24, next-IFD
    // offset 4.
    const quint32 makeOffset = 8 + 2 + 2 * 12 + 4;
    auto be16 = [&b](quint16 v) {
        b.append(char(v >> 8));
        b.append(char(v & 0xFF));
    };
    auto be32 = [&b](quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            b.append(char((v >> shift) & 0xFF));
    };
    be16(2);
    be16(0x010F); // Make
    be16(2);
    be32(quint32(makeText.size()));
    // A value of up to four bytes sits in the entry itself. "abc" with its zero fits; "abcd" makes
    // five bytes and goes behind the directory.
    if (makeText.size() <= 4) {
        QByteArray inline4 = makeText.leftJustified(4, '\0');
        b += inline4;
    } else {
        be32(makeOffset);
    }
    be16(OrientationTag);
    be16(3);
    be32(1);
    // A SHORT fills the first half of the four-byte value field; the zero after it is padding.
    be16(quint16(orientation));
    be16(0);
    be32(0); // no next IFD
    if (makeText.size() > 4)
        b += makeText;
    return b;
}
