#pragma once

#include "app_export.h"
#include "platform/views/ZoomableGallery.h"

#include <QWidget>

class QToolButton;

namespace kolvane::views {

// The zoomable gallery over the whole window, on black: a left and a right
// chevron (32 px, 20 px from the sides, centred) move one page in 300 ms with
// an ease-in curve and do nothing beyond the ends; a close mark (28 px, 20 px
// from the top and right) and a click anywhere on the gallery close it, as
// does Escape. It lies over the view it is given as a child of it, so it
// never leaves the window and closes with it; given the view that toasts and
// dialogs are laid over, what opens from it later shows above it. While it
// shows, focus that lands on nothing or on what it covers (as when a dialog
// opened from it closes and hands focus back) returns to it, so that Escape
// keeps closing it.
class APP_EXPORT FullScreenGallery : public QWidget {
    Q_OBJECT
public:
    static constexpr int ChevronSize = 32;
    static constexpr int CloseSize = 28;
    static constexpr int EdgeGap = 20;

    // Covers `host` at once, showing `startIndex`.
    FullScreenGallery(QWidget* host, int count, ZoomableGallery::Source source, int startIndex = 0);
    ~FullScreenGallery() override;

    ZoomableGallery* gallery() const { return m_gallery; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* closeButton() const { return m_close; }

    // One page on, or back, from the page position rounded down.
    bool showNext();
    bool showPrevious();

signals:
    // The gallery asked for its menu on the page shown now.
    void contextMenuRequested(int index, QPoint globalPos);
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void place();
    // True when `widget` lies under the viewer, covered by it (or is nothing).
    bool covers(QWidget* widget) const;
    // Something above the viewer that takes keys (a dialog) is open.
    bool coveredByKeyTaker() const;
    void reclaimFocus();

    ZoomableGallery* m_gallery;
    QToolButton* m_previous;
    QToolButton* m_next;
    QToolButton* m_close;
    QMetaObject::Connection m_focusWatch;
};

} // namespace kolvane::views
