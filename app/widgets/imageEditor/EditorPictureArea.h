#pragma once

#include "app_export.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class CustomImageEditorState;
class FloatTextModel;
class SignatureController;
struct Point;

// The picture area: the picture, the drawing layers and (above them) the
// captions, turned as a whole by the editor's quarter turns. Qt cannot turn
// child widgets, so the area paints every layer itself and maps pointer
// input back into the captured area's coordinates.
//
// The white ground, the picture and the frozen layers come from a cache
// that is rebuilt only when they change (pan, zoom, turn, colour change).
// The live board has a layer of its own above it, to which a new point adds
// only its own segment; the area is then repainted round that point only.
class APP_EXPORT EditorPictureArea : public QWidget {
    Q_OBJECT
public:
    explicit EditorPictureArea(CustomImageEditorState* state, QWidget* parent = nullptr);

    // Where a view position lies in the captured area.
    QPointF toCaptured(QPointF viewPosition) const;
    QPointF fromCaptured(QPointF capturedPosition) const;
    // How often the cached lower layers were painted (for tests of the cache).
    int cacheBuilds() const { return m_cacheBuilds; }
    // How often the live board was painted whole into its layer.
    int liveBuilds() const { return m_liveBuilds; }

    void relayout();
    // A caption drag that ends without a release (the editor goes away).
    void cancelDrag();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool brushMarked() const;
    void invalidateCache();
    void buildCache(qreal ratio);
    void buildLive(qreal ratio);
    void invalidateLive();
    QPainter& beginLive(QPainter& painter);
    QRect liveRect(const QRectF& captured) const;
    void watchLiveController();
    void onPointAdded(const Point& point);
    void addToLive();

    CustomImageEditorState* m_state;
    QImage m_cache;
    bool m_cacheValid = false;
    int m_cacheBuilds = 0;
    // Premultiplied, clear where nothing is drawn.
    QImage m_live;
    bool m_liveValid = false;
    int m_liveBuilds = 0;
    // What lay under the dot of a stroke still short, for when it turns into a line.
    QImage m_underDot;
    QRect m_underDotRect;
    QPointer<SignatureController> m_watched;
    int m_strokeId = -1;
    QList<QPointF> m_strokeSamples;
    QPointer<FloatTextModel> m_dragCaption;
    QPointF m_dragFrom;
    Qt::MouseButton m_dragButton = Qt::NoButton;
    std::optional<QPointF> m_panFrom;
    Qt::MouseButton m_panButton = Qt::NoButton;
};
