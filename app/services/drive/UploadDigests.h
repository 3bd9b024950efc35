#pragma once

#include "app_export.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the drive's pre-create asks about a file: the MD5 of every part, of
// the whole file and of its first 256 KiB, all lower-case hex. Computed in
// one read pass, the part and whole-file digests side by side on two threads,
// so a large file costs about one MD5 pass; meant to run off the event loop.
struct APP_EXPORT UploadDigests {
    qint64 size = 0;
    QStringList blockList;
    QString contentMd5;
    QString sliceMd5;

    static constexpr qint64 SliceLength = 262144;

    // Nothing (with the reason) when the file cannot be read.
    static std::optional<UploadDigests> compute(const QString& path, qint64 partSize, QString* error = nullptr);
    // The part size for a membership level: 16 MiB for 1, 32 MiB for 2, else 4 MiB.
    static qint64 partSizeFor(int vipType);
    static qint64 partCount(qint64 size, qint64 partSize) { return (size + partSize - 1) / partSize; }
};
