/*
 * Makes a reduced, re-encoded copy of a picture and saves it in a folder. writeCopy gets the bytes
 * from encodeCopy, which takes its size from targetSize, its output format from formatFor and the
 * EXIF block through JpegExif. An empty result can mean that no copy was made or that saving
 * failed; only a filled `failure` tells the two apart. No state is shared between calls.
 */
#include "services/upload/PictureCompressor.h"

#include "services/upload/JpegExif.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QStorageInfo>

#include <cmath>

QSize PictureCompressor::targetSize(const QSize& size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return size;
    const int shorter = qMin(size.width(), size.height());
    if (shorter <= MinimumSide)
        return size;
    // 4000 × 3000 has the factor 0.36 and becomes 1440 × 1080. The shorter side is set directly,
    // so rounding cannot move it off 1080.
    const double factor = double(MinimumSide) / double(shorter);
    const int w = size.width() == shorter ? MinimumSide : int(std::lround(size.width() * factor));
    const int h = size.height() == shorter ? MinimumSide : int(std::lround(size.height() * factor));
    return QSize(w, h);
}

QByteArray PictureCompressor::formatFor(const QString& path)
{
    const QString suffix = QFileInfo(path).fileName().section(QLatin1Char('.'), -1).toLower();
    // Without a dot, section() returns the whole name, and a file called just "png" would pass for
    // a PNG.
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return QByteArrayLiteral("jpeg");
    if (suffix == QStringLiteral("png"))
        return QByteArrayLiteral("png");
    if (suffix == QStringLiteral("webp"))
        return QByteArrayLiteral("webp");
    if (suffix == QStringLiteral("heic"))
        return QByteArrayLiteral("heic");
    return QByteArrayLiteral("jpeg");
}

QString PictureCompressor::extensionFor(const QString& path)
{
    // The picture's own extension, whatever the copy is encoded in.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

QString PictureCompressor::copyName(const QString& path, qint64 msecsSinceEpoch)
{
    // "a.b.JPG" at 5 ms becomes "a_5_compressed.jpg".
    const QString stem = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
    return stem + QLatin1Char('_') + QString::number(msecsSinceEpoch) + QStringLiteral("_compressed")
        + extensionFor(path);
}

std::optional<QByteArray> PictureCompressor::encodeCopy(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid())
        return std::nullopt;
    // Both sides must be within the limit. A 1080 × 1920 picture goes on and is re-encoded at its
    // own size.
    if (stored.width() <= MinimumSide && stored.height() <= MinimumSide)
        return std::nullopt;
    // Kept for the EXIF step, which needs the format found in the bytes, not the one the name
    // suggests.
    const QByteArray sourceFormat = reader.format();

    // Scaling keeps the aspect, so the shorter side is the shorter side
    // whichever way the picture is turned.
    reader.setScaledSize(targetSize(stored));
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;

    const QByteArray format = formatFor(path);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(Quality);
    if (!writer.canWrite() || !writer.write(image))
        return std::nullopt;
    buffer.close();

    if (format == "jpeg" && sourceFormat == "jpeg") {
        // Decoding has moved the file position. The EXIF segment is under 64 KiB and sits near the
        // start, so the head of the file is enough.
        file.seek(0);
        QByteArray exif = JpegExif::extract(file.read(256 * 1024));
        // The pixels were already turned by the auto-transform; the old tag would make viewers
        // turn them again. A block that does not parse is left out.
        if (!exif.isEmpty() && JpegExif::resetOrientation(exif))
            bytes = JpegExif::insert(bytes, exif);
    }
    return bytes;
}

std::optional<QString> PictureCompressor::writeCopy(
    const QString& path, const QString& folder, qint64 msecsSinceEpoch, WriteFailure* failure)
{
    // Encoding comes before the folder check, so a picture that needs no copy is not reported as a
    // write failure.
    const std::optional<QByteArray> bytes = encodeCopy(path);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    const auto fail = [&](const QString& detail) -> std::optional<QString> {
        if (failure) {
            // Whatever the call said, a disk without room for the copy is the reason.
            const QStorageInfo storage(folder.isEmpty() ? QDir::tempPath() : folder);
            const bool full = storage.isValid() && storage.bytesAvailable() < bytes->size();
            failure->reason = full ? NoSpaceText : NotWritableText;
            failure->detail = detail;
        }
        return std::nullopt;
    };
    if (folder.isEmpty())
        return fail(QStringLiteral("no private temporary folder under %1").arg(QDir::tempPath()));
    const QString target = folder + QLatin1Char('/') + copyName(path, msecsSinceEpoch);
    // QSaveFile writes under a temporary name and renames on commit, so a failed write leaves no
    // partial file at the target.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    if (out.write(*bytes) != bytes->size()) {
        // Read before cancelling: cancelling puts its own words in its place.
        const QString error = out.errorString();
        out.cancelWriting();
        return fail(error);
    }
    // Buffered data may reach the disk only here, so a full disk can still show up at this point.
    if (!out.commit())
        return fail(out.errorString());
    return target;
}
