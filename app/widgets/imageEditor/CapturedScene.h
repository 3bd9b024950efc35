#pragma once

#include "app_export.h"
#include "widgets/imageEditor/Point.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QTransform>

class QPainter;

// Everything the captured area shows, as plain values: the editor paints
// from it and a save renders it on a worker thread while the user may go on
// touching the editor. Coordinates are the captured area's own (unturned).
struct APP_EXPORT CapturedScene {
    struct Layer {
        QList<Point> points;
        QColor color;
    };

    QSizeF size;
    QImage picture;
    // Where the picture lies before the pan and zoom: centred, at its natural
    // size or scaled down to fit.
    QRectF pictureRect;
    QTransform panZoom;
    // Bottom to top.
    QList<Layer> layers;
    struct Caption {
        QString text;
        QFont font;
        QColor color;
        QRectF box;
        bool selected = false;
    };
    // Above the layers, in placing order.
    QList<Caption> captions;

    // White, then the picture, the layers and the captions, clipped to the area.
    void paint(QPainter& painter) const;
    static void paintBackground(QPainter& painter, const QSizeF& size, const QImage& picture, const QRectF& pictureRect,
        const QTransform& panZoom);
    // The area at the given pixel ratio; its pixel size is rounded up.
    QImage render(qreal devicePixelRatio) const;
    static QSize pixelSizeOf(const QSizeF& size, qreal devicePixelRatio);
    // The picture's box inside an area: natural size, only scaled down to fit.
    static QRectF fitPicture(const QSizeF& natural, const QSizeF& area);
};
