#pragma once

#include "app_export.h"

#include <QList>
#include <QPair>
#include <QRect>
#include <QStyledItemDelegate>

class QMouseEvent;

// Draws a transfer row: the file's icon and name, the status as a percentage
// over a small bar (or the green finished text), and the status's action
// buttons as links; tells which button a click hit.
class APP_EXPORT TransferRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int ButtonGap = 20;
    static constexpr int BarWidth = 100;
    static constexpr int BarHeight = 4;
    // Room kept on each side of a cell's content.
    static constexpr int Padding = 8;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Each button's text and where it lies inside the action cell; the gap
    // (an empty text) takes room but is no button.
    static QList<QPair<QString, QRect>> buttonRects(
        const QRect& cell, const QStringList& buttons, const QFontMetrics& metrics);
    // The least width that shows every content a column's cells can have in
    // full (for the name column: the icon and a few characters).
    static int leastWidth(int column, const QFontMetrics& cells);

Q_SIGNALS:
    void buttonClicked(const QModelIndex& index, const QString& button);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

private:
    // The button hit by a press, and the task its row showed then: the
    // release acts only on that same button of that same task.
    QString buttonAt(const QMouseEvent* mouse, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    QString m_pressedTask;
    QString m_pressedButton;
};
