#pragma once

#include "app_export.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

#include <QMenu>
class QTimer;

namespace kolvane::views {

// An area around a child view that opens a context menu on a right click or a
// long press, at the pointer, placed inside the window by MenuPlacement.
class APP_EXPORT CustomContextMenuArea : public QWidget {
    Q_OBJECT
public:
    using MenuBuilder = std::function<void(QMenu* menu)>;
    static constexpr int LongPressMs = 500;

    CustomContextMenuArea(
        QWidget* child, MenuBuilder builder, int verticalInset = 8, int menuWidth = 200, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    // The child view, when it could not be given to the constructor: one
    // made with the area as its parent is not moved (and restyled) again.
    void setChild(QWidget* child);
    // Presses on another view inside the area count too (a list's viewport).
    void watchAlso(QWidget* view);
    void setBuilder(MenuBuilder builder) { m_builder = std::move(builder); }
    // Where the menu being built (or last built) was asked for, in global coordinates.
    QPoint openedAt() const { return m_openedAt; }
    QMenu* openMenu() const { return m_menu; }

signals:
    void menuOpened(QPoint globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void open(const QPoint& globalPos);

    QWidget* m_child;
    MenuBuilder m_builder;
    int m_inset;
    int m_width;
    QTimer* m_longPress;
    QPoint m_pressGlobal;
    QPoint m_openedAt;
    QPointer<QMenu> m_menu;
};

} // namespace kolvane::views
