#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QEasingCurve>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QVariantAnimation;

namespace kolvane::views {

// A horizontally paged picture gallery whose pages zoom and pan, for pictures
// of any size (24-megapixel camera pictures included) without a full decode:
// each page is read on a worker at the size it is shown (the decoder scales
// while reading), and once zoomed past that, only the visible part is read
// again at the shown size. Pages away from the current one are dropped.
//
// The pictures come from a source that gives the local file of a page (it may
// fetch it first). A click that does not drag reports `tapped`; a right click
// or a 500-ms press reports `contextMenuRequested`. Dragging sideways swipes
// between pages while the page is not zoomed; the wheel zooms about the
// pointer; the arrow keys page, "+" / "-" zoom and "0" fits the picture again.
class APP_EXPORT ZoomableGallery : public QWidget {
    Q_OBJECT
public:
    // The local picture file of page `index`; nothing when it cannot be had.
    using Source = std::function<QCoro::Task<std::optional<QString>>(int index)>;
    using LoadingViewFactory = std::function<QWidget*(QWidget* parent)>;
    enum class PageState { Idle, Loading, Shown, Failed };

    static constexpr qreal MaxZoom = 8.0;
    static constexpr int LongPressMs = 500;
    static constexpr int DefaultAnimationMs = 300;
    // Pages kept decoded on each side of the current one.
    static constexpr int KeptAround = 1;

    explicit ZoomableGallery(QWidget* parent = nullptr);
    ~ZoomableGallery() override;

    // `count` pages from `source`, showing `startIndex` (clamped) at once.
    void setPages(int count, Source source, int startIndex = 0);
    int count() const { return m_count; }
    // The page shown (the nearest while a swipe or an animation runs).
    int currentIndex() const;
    // The page position: whole while still, fractional during a move.
    qreal position() const { return m_position; }

    // Shown in the middle of a page whose picture could not be had (none: a
    // plain frame), at its own size up to a quarter of the view's shorter side.
    void setFailedMark(QImage mark);
    // Reads a page's picture from the source again (its picture changed);
    // a page not kept now reads it whenever it is shown.
    void reloadPage(int index);

    // Shown in the middle of a page while its picture loads (none: nothing).
    void setLoadingView(LoadingViewFactory factory);
    QWidget* loadingView() const { return m_loading; }

    // Moves to a page in `ms` along `curve`; a page beyond either end is not
    // moved to. Returns whether it moves.
    bool animateToPage(int index, int ms = DefaultAnimationMs, QEasingCurve curve = QEasingCurve::InCubic);
    void jumpToPage(int index);
    bool isAnimating() const;

    // 1 is the picture fitted inside the view.
    qreal zoom() const { return m_zoom; }
    void zoomAbout(QPointF viewPoint, qreal factor);
    void resetZoom();
    QPointF pan() const { return m_pan; }

    // What a page holds, for views and tests that look at it.
    PageState pageState(int index) const;
    // The picture's own size, once read.
    QSize pictureSize(int index) const;
    // The size of the decoded whole picture of a page (its preview).
    QSize previewSize(int index) const;
    // The visible part read again for the zoom (picture coordinates) and the
    // size it was read at; empty while there is none.
    QRect detailSource(int index) const;
    QSize detailSize(int index) const;
    // Where the current page's picture stands in this view.
    QRectF pictureRect() const;

signals:
    void currentIndexChanged(int index);
    void tapped(QPoint viewPoint);
    void contextMenuRequested(QPoint globalPos);
    // A page finished loading (shown or failed).
    void pageLoaded(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Page {
        PageState state = PageState::Idle;
        QString path;
        QSize fullSize;
        QImage preview;
        QImage detail;
        QRect detailSource;
        quint64 generation = 0;
    };

    void setPosition(qreal position);
    void ensurePages();
    QCoro::Task<> load(int index, quint64 generation);
    QCoro::Task<> loadDetail(int index, quint64 generation, QRect source, QSize size);
    void scheduleDetail();
    void requestDetail();
    QRectF fittedRect(const Page& page) const;
    QRectF pictureRectOf(const Page& page, qreal pageOffset, bool current) const;
    void clampPan();
    void placeLoadingView();
    QSize decodeTarget() const;

    int m_count = 0;
    Source m_source;
    qreal m_position = 0;
    int m_lastReported = -1;
    qreal m_zoom = 1;
    QPointF m_pan;
    QHash<int, Page> m_pages;
    quint64 m_generation = 0;
    LoadingViewFactory m_loadingFactory;
    QImage m_failedMark;
    QPointer<QWidget> m_loading;
    QVariantAnimation* m_animation = nullptr;
    QTimer* m_longPress = nullptr;
    QTimer* m_detailTimer = nullptr;
    // Pointer tracking.
    bool m_pressed = false;
    bool m_dragged = false;
    bool m_longPressed = false;
    QPointF m_pressPos;
    QPointF m_lastPos;
    qreal m_pressPosition = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kolvane::views
