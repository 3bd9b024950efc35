/*
 * Paints the scene's values in a fixed order: background and picture, then strokes, then captions.
 * Rendering to an image goes through the same painting, so a saved picture matches the screen. The
 * static helpers work out the pixel size and the picture's resting box.
 */
#include "widgets/imageEditor/CapturedScene.h"

#include "widgets/imageEditor/FloatTextModel.h"
#include "widgets/imageEditor/SignaturePainter.h"

#include <QPainter>
#include <QtMath>

void CapturedScene::paint(QPainter& painter) const
{
    // The pan and zoom end with this call, as it restores the painter; strokes and captions are in
    // area coordinates and must not be moved by them.
    paintBackground(painter, size, picture, pictureRect, panZoom);
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    for (const Layer& layer : layers)
        SignaturePainter::paint(painter, layer.points, layer.color);
    for (const Caption& caption : captions)
        FloatTextModel::paint(painter, caption.text, caption.font, caption.color, caption.box, caption.selected);
    painter.restore();
}

void CapturedScene::paintBackground(
    QPainter& painter, const QSizeF& size, const QImage& picture, const QRectF& pictureRect, const QTransform& panZoom)
{
    const QRectF area(QPointF(0, 0), size);
    painter.save();
    // Clipped before the pan and zoom are applied, so the clip stays on the area rather than
    // moving with the picture.
    painter.setClipRect(area, Qt::IntersectClip);
    painter.fillRect(area, Qt::white);
    if (!picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(panZoom, true);
        painter.drawImage(pictureRect, picture);
    }
    painter.restore();
}

QImage CapturedScene::render(qreal devicePixelRatio) const
{
    QImage image(pixelSizeOf(size, devicePixelRatio), QImage::Format_RGB32);
    // An empty size or a failed allocation gives a null image, which the caller has to check for.
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(devicePixelRatio);
    // What the user sees is white where the picture does not reach: no
    // transparent margins that a later compressed copy would turn black.
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

// The small subtraction keeps a floating-point excess such as 300.0000000001 from becoming 301,
// while 200.5 still rounds up to 201.
QSize CapturedScene::pixelSizeOf(const QSizeF& size, qreal devicePixelRatio)
{
    return QSize(qCeil(size.width() * devicePixelRatio - 1e-6), qCeil(size.height() * devicePixelRatio - 1e-6));
}

// A 2000 × 1000 picture in a 400 × 400 area becomes 400 × 200 at (0, 100).
QRectF CapturedScene::fitPicture(const QSizeF& natural, const QSizeF& area)
{
    if (natural.isEmpty() || area.isEmpty())
        return {};
    QSizeF shown = natural;
    if (natural.width() > area.width() || natural.height() > area.height())
        shown = natural.scaled(area, Qt::KeepAspectRatio);
    QRectF box(QPointF(0, 0), shown);
    box.moveCenter(QRectF(QPointF(0, 0), area).center());
    return box;
}
