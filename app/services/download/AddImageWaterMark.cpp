/*
 * Lays a prepared watermark image over a picture and returns the result as PNG bytes. The
 * watermark is decoded, scaled and faded once into a reusable image; each picture is then decoded,
 * composited and encoded by one synchronous function, which the coroutine runs on a thread-pool
 * thread. Size and position are computed from the two image sizes alone. A failure comes back as
 * an empty result, with its reason in a separate string.
 */
#include "services/download/AddImageWaterMark.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QDebug>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent>

#include <cmath>

bool AddImageWaterMark::isWatermarkFailure(const QString& failure)
{
    // Compares the beginning only, so a failure text with details appended still matches.
    return failure.startsWith(UnreadText) || failure.startsWith(NotDrawnText);
}

QSize AddImageWaterMark::drawnSize(const QSize& watermark)
{
    // A null image has height 0; this avoids the division and returns width 0, which composite
    // takes as nothing to draw.
    if (watermark.height() <= 0)
        return QSize(0, DrawnHeight);
    // The division is done in double to keep the ratio: 300 by 200 gives 1.5 × 100 = 150 wide,
    // while 1 by 300 gives 0.33, rounded to 0.
    const double width = double(watermark.width()) / double(watermark.height()) * DrawnHeight;
    return QSize(int(std::round(width)), DrawnHeight);
}

QPoint AddImageWaterMark::position(const QSize& picture, const QSize& drawn)
{
    // An 800 by 600 picture with a 150 by 100 mark gives (325, 490). A picture 100 wide gives x =
    // -25, so the mark is cut off equally at both sides.
    return QPoint((picture.width() - drawn.width()) / 2, picture.height() - drawn.height() - BottomMargin);
}

QImage AddImageWaterMark::composite(const QImage& picture, const QImage& watermark)
{
    // QPainter cannot paint on indexed images, so the picture is first converted to a paintable
    // 32-bit format, keeping transparency where there is any.
    QImage canvas = picture.convertToFormat(
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const QSize drawn = drawnSize(watermark.size());
    if (watermark.isNull() || drawn.width() <= 0)
        return canvas;
    const QImage scaled = watermark.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(position(canvas.size(), drawn), scaled);
    painter.end();
    return canvas;
}

std::optional<QByteArray> AddImageWaterMark::drawToPng(
    const QByteArray& picture, const QImage& watermark, QString* error)
{
    QBuffer input;
    input.setData(picture);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setAutoTransform(true);
    const QImage decoded = reader.read();
    if (decoded.isNull()) {
        if (error)
            *error = QStringLiteral("图片解码失败: ") + reader.errorString();
        return std::nullopt;
    }
    const QImage drawn = composite(decoded, watermark);
    QByteArray bytes;
    QBuffer output(&bytes);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "png");
    if (!writer.write(drawn)) {
        if (error)
            *error = QStringLiteral("PNG 编码失败: ") + writer.errorString();
        return std::nullopt;
    }
    return bytes;
}

QCoro::Task<std::optional<QByteArray>> AddImageWaterMark::addImageWatermark(QByteArray picture, QImage watermark)
{
    // Shared with the worker's lambda, so the string outlives this coroutine if it is destroyed
    // before the worker ends. It is read only after the future has finished.
    auto error = std::make_shared<QString>();
    QFuture<std::optional<QByteArray>> future
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
        = QtConcurrent::run([picture, watermark, error]() { return drawToPng(picture, watermark, error.get()); });
    const std::optional<QByteArray> bytes = co_await qCoro(future).waitForFinished();
    if (!bytes) {
        qWarning().noquote() << *error;
        co_return std::nullopt;
    }
    qInfo().noquote() << QStringLiteral("添加水印成功");
    co_return bytes;
}

QImage AddImageWaterMark::fade(const QImage& image)
{
    // This format is not premultiplied, so alpha can be lowered without touching the colour
    // channels.
    QImage faded = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < faded.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(faded.scanLine(y));
        for (int x = 0; x < faded.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgba(qRed(p), qGreen(p), qBlue(p), int(qAlpha(p) * 0.9));
        }
    }
    return faded;
}

QImage AddImageWaterMark::prepare(const QByteArray& watermarkBytes)
{
    QBuffer input;
    input.setData(watermarkBytes);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setAutoTransform(true);
    const QImage decoded = reader.read();
    if (decoded.isNull() || decoded.height() <= 0)
        return {};
    return fade(decoded.scaledToHeight(PreparedHeight, Qt::SmoothTransformation));
}
