#pragma once

#include "app_export.h"

#include <QByteArray>

// The EXIF block of a JPEG file (its APP1 "Exif" segment), carried from a
// picture to its re-encoded copy. Qt's JPEG writer writes no EXIF of its own.
class APP_EXPORT JpegExif {
public:
    // The APP1 payload ("Exif\0\0" + TIFF data) from the start of a JPEG
    // file, or empty when there is none or the markers do not read.
    static QByteArray extract(const QByteArray& jpegHead);
    // The orientation tag of IFD0 (1…8), 0 when it has none.
    static int orientation(const QByteArray& payload);
    // Sets the orientation tag to 1 where there is one: the copy's pixels are
    // already upright. False when the TIFF data does not read.
    static bool resetOrientation(QByteArray& payload);
    // The JPEG with the payload as an APP1 segment after SOI (and after a
    // JFIF APP0 when it starts with one). Unchanged when it is not a JPEG or
    // the payload does not fit one segment.
    static QByteArray insert(const QByteArray& jpeg, const QByteArray& payload);
    // A minimal payload with an orientation and a camera make (tests, tools).
    static QByteArray build(int orientation, const QByteArray& make);
};
