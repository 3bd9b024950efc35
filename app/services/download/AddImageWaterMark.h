#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

// The seller's picture watermark: prepared once per download (200 px high,
// faded to 90 % of its alpha) and drawn 100 px high over the bottom centre of
// the downloaded picture, 10 px above its bottom edge. Decoding, scaling,
// drawing and encoding run on a worker.
class APP_EXPORT AddImageWaterMark {
public:
    static constexpr int PreparedHeight = 200;
    static constexpr int DrawnHeight = 100;
    static constexpr int BottomMargin = 10;

    // Why a download that was to carry the seller's watermark failed: the
    // watermark could not be had (the seller's profile or its picture), or
    // could not be drawn. Such a download never saves the bare picture.
    static inline const QString UnreadText = QStringLiteral("无法读取卖家水印");
    static inline const QString NotDrawnText = QStringLiteral("无法添加卖家水印");
    // Whether a download's failure is one of these, to be shown as it is.
    static bool isWatermarkFailure(const QString& failure);

    // The PNG bytes of the picture with the watermark drawn on it; nothing
    // (after a console line) when the picture does not decode or encode.
    static QCoro::Task<std::optional<QByteArray>> addImageWatermark(QByteArray picture, QImage watermark);

    // Height 100, width w ÷ h × 100 rounded half away from zero.
    static QSize drawnSize(const QSize& watermark);
    // Centred (the halving truncates toward zero), bottom edge 10 px above the picture's.
    static QPoint position(const QSize& picture, const QSize& drawn);
    static QImage composite(const QImage& picture, const QImage& watermark);
    // Worker-safe body of addImageWatermark; `error` says why on failure.
    static std::optional<QByteArray> drawToPng(const QByteArray& picture, const QImage& watermark, QString* error);

    // Every pixel keeps its colour; its alpha becomes alpha × 0.9, truncated (255 → 229).
    static QImage fade(const QImage& image);
    // Decoded (turned upright), 200 px high, faded; null when it does not decode.
    static QImage prepare(const QByteArray& watermarkBytes);
};
