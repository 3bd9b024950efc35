#pragma once

#include "app_export.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>

namespace kolvane::views {

// Tiles in a grid whose order the user changes by dragging a tile to another
// place. Vertical: as many columns as fit with tiles at most `maxTileWidth`
// wide, rows of a fixed width-to-height ratio, scrolling down. Horizontal: one
// row of tiles of a fixed size, scrolling sideways. A press that moves less
// than the drag distance stays an ordinary click of the tile. After a drop the
// grid holds its tiles in the new order and says where the tile went.
class APP_EXPORT ReorderableGrid : public QScrollArea {
    Q_OBJECT
public:
    enum class Flow { Vertical, Horizontal };

    explicit ReorderableGrid(Flow flow = Flow::Vertical, QWidget* parent = nullptr);

    // Vertical flow.
    void setTileShape(int maxTileWidth, qreal widthToHeight, int rowSpacing, int columnSpacing);
    // Horizontal flow.
    void setTileSize(QSize size, int spacing);
    // Room kept free after the last tile (a horizontal row's trailing controls).
    void setTrailingSpace(int pixels);

    // The grid takes the tiles and deletes those it held before.
    void setTiles(const QList<QWidget*>& tiles);
    QList<QWidget*> tiles() const { return m_tiles; }
    int count() const { return static_cast<int>(m_tiles.size()); }
    void setDragEnabled(bool enabled) { m_dragEnabled = enabled; }

    // Where a tile sits in the content (tests, hit checks).
    QRect slotRect(int index) const;
    int columnCount() const;
    QWidget* content() const { return m_content; }

Q_SIGNALS:
    // `to` is the place the tile holds after the move.
    void tileMoved(int from, int to);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    int slotAt(const QPoint& contentPos) const;
    int tileWidth() const;
    QSize tileSize() const;

    Flow m_flow;
    QWidget* m_content;
    QList<QWidget*> m_tiles;
    int m_maxTileWidth = 400;
    qreal m_ratio = 1;
    int m_rowSpacing = 0;
    int m_columnSpacing = 0;
    QSize m_fixedSize = QSize(100, 100);
    int m_trailing = 0;
    bool m_dragEnabled = true;

    QPointer<QWidget> m_pressed;
    QPoint m_pressPos; // in the content
    QPoint m_grabOffset;
    int m_dragFrom = -1;
    int m_dragTo = -1;
};

} // namespace kolvane::views
