#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QCoroTask>

#include <optional>

// Connects the drive's transfers to the picture services they lean on: the
// compressed copy of a paired order upload, and the seller's watermark on a
// watermarked download. Installed once at start-up.
class APP_EXPORT DriveHooks {
public:
    static void install();

    // The picture with the seller's watermark drawn on it; the picture as it
    // came when the seller has none; nothing when the seller's watermark or
    // the drawing failed, so that no unmarked sample is saved in its place;
    // `why` then gets the reason in the user's words.
    static QCoro::Task<std::optional<QByteArray>> watermarkForSeller(
        QByteArray picture, qint64 sellerId, QString* why);
};
