#pragma once

#include "app_export.h"

#include <QFrame>
#include <QPointer>

namespace kolvane::chat {

// The kit's pop-over: a card laid over the window it is opened in (not a separate
// window), placed against a point and always kept inside that window. A press
// anywhere else closes it, except on the widgets its owner handles itself (so that
// the button that opened it can close it again). It deletes itself when closed.
class APP_EXPORT ChatPopover : public QFrame {
    Q_OBJECT
public:
    enum class Edge { Left, Right }; // which edge of the pop-over lies at the point's x
    enum class Side { Below, Above }; // where the pop-over lies from the point's y

    ChatPopover(QWidget* window, QWidget* content);
    ~ChatPopover() override;

    // Shows it with the given edge at `point.x()` and `distance` pixels below or above
    // `point.y()` (window coordinates), moved back inside the window where it would not fit.
    void showAt(const QPoint& point, Edge edge, Side side, int distance = 0);
    // Where showAt puts a pop-over of `size` in a window of `window`.
    static QRect placement(
        const QPoint& point, Edge edge, Side side, int distance, const QSize& size, const QSize& window);
    bool isOpen() const { return isVisible(); }
    void ignorePressesOn(QWidget* widget);
    QWidget* content() const { return m_content; }

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool isIgnored(QObject* object) const;

    QWidget* m_content = nullptr;
    QList<QPointer<QWidget>> m_ignored;
};

} // namespace kolvane::chat
