#pragma once

#include "app_export.h"
#include "widgets/imageEditor/Point.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QTransform>

// The strokes of one pen colour. Points are kept in sampling order, none
// thinned out; a snapshot is taken at the end of each stroke so that undo
// takes strokes back one at a time. Listeners hear of every change.
class APP_EXPORT SignatureController : public QObject {
    Q_OBJECT
public:
    static constexpr qreal strokeWidth = 5;

    explicit SignatureController(QColor penColor, QObject* parent = nullptr);

    QColor penColor() const { return m_penColor; }
    const QList<Point>& points() const { return m_points; }
    const QList<QList<Point>>& undoStack() const { return m_undoStack; }

    void addPoint(const Point& point);
    void pushCurrentStateToUndoStack();
    // Drops the newest snapshot and returns to the one before (or to no
    // points at all); nothing happens without a snapshot.
    void undo();
    // Moves every point, those kept for undo included, as when the picture
    // they were drawn on moves under them.
    void remap(const QTransform& move);

Q_SIGNALS:
    // A point was appended (the board repaints only round it).
    void pointAdded(const Point& point);
    // The points changed in any other way.
    void pointsReset();

private:
    QColor m_penColor;
    QList<Point> m_points;
    QList<QList<Point>> m_undoStack;
};
