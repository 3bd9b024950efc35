#pragma once

#include "app_export.h"
#include "widgets/imageEditor/Point.h"

#include <QColor>
#include <QList>
#include <QPainterPath>

class QPainter;
class SignatureController;

// Paints the strokes of one controller: a stroke of more than three samples
// is a line 5 wide through all of them (butt ends, mitre joins), a shorter
// one a filled dot of radius 5 on its first sample.
class APP_EXPORT SignaturePainter {
public:
    struct Shapes {
        QPainterPath lines;
        QList<QPointF> dots;
    };

    static Shapes shapesOf(const QList<Point>& points);
    static void paint(QPainter& painter, const SignatureController& controller);
    static void paint(QPainter& painter, const QList<Point>& points, const QColor& color);
    // What the newest sample of one stroke adds to a board that already shows
    // the samples before it: the dot of a short stroke, the whole line once
    // the stroke turns from a dot into one, after that only the newest segment
    // with its join, so that the cost does not grow with the stroke.
    static void paintStrokeEnd(QPainter& painter, const QList<QPointF>& samples, const QColor& color);
    // Where the painting may change round these samples, with room for
    // mitre joins and dots.
    static QRectF damageOf(const QList<QPointF>& samples);
};
