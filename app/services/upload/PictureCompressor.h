#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

// The pixel work behind a compressed copy, safe to run on a worker thread.
// A picture larger than 1080 × 1080 is decoded straight at the size it is
// reduced to (JPEG scales while decoding, a 24 MP picture is never held
// whole), turned upright, and encoded by the extension of its name. What the
// input is, is told from its bytes: an edited picture may be a PNG under a
// ".jpg" name. A JPEG copy keeps the EXIF block, its orientation set to 1.
class APP_EXPORT PictureCompressor {
public:
    static constexpr int MinimumSide = 1080;
    static constexpr int Quality = 100;

    // The shorter side brought down to 1080, the other in proportion; never enlarged.
    static QSize targetSize(const QSize& size);
    // "png", "webp", "heic" by the path's extension, anything else "jpeg".
    static QByteArray formatFor(const QString& path);
    // The extension of the copy's name: the picture's own, lower-cased, with its dot.
    static QString extensionFor(const QString& path);
    // stem (the name up to its first ".") + "_" + ms + "_compressed" + extension.
    static QString copyName(const QString& path, qint64 msecsSinceEpoch);

    // The encoded copy, or nothing when no copy is to be made: a picture
    // within 1080 × 1080, an unreadable file, a format that cannot be written.
    static std::optional<QByteArray> encodeCopy(const QString& path);
    // Why a copy that was to be made could not be written: `reason` for the
    // user, `detail` (the system's own words) for the log.
    struct WriteFailure {
        QString reason;
        QString detail;
    };
    static inline const QString NoSpaceText = QStringLiteral("临时文件夹空间不足");
    static inline const QString NotWritableText = QStringLiteral("临时文件夹无法写入");

    // encodeCopy written to folder/copyName; nothing when no copy was made.
    // A copy that was to be made and could not be written (no folder, a
    // full disk) also gives nothing, and says why in `failure`.
    static std::optional<QString> writeCopy(
        const QString& path, const QString& folder, qint64 msecsSinceEpoch, WriteFailure* failure = nullptr);
};
