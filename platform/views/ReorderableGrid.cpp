/*
 * Lays widgets out in a grid or a single row inside a scroll area and lets the user drag one to
 * another place. Positions come from slotRect(), which both relayout() and the hit test slotAt()
 * use, so drawing and dropping agree. Mouse events of the tiles arrive in eventFilter(): a press
 * is noted, a long enough move starts the drag, a release completes it. Until then m_tiles keeps
 * its old order and relayout() only previews the new one from m_dragFrom and m_dragTo, which are
 * -1 when nothing is dragged.
 */
#include "platform/views/ReorderableGrid.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <cmath>
#include <limits>

namespace kolvane::views {

ReorderableGrid::ReorderableGrid(Flow flow, QWidget* parent)
    : QScrollArea(parent)
    , m_flow(flow)
    , m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setWidget(m_content);
    if (flow == Flow::Vertical) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Always shown, so a change in content height cannot alter the viewport's width and with
        // it the column count.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

void ReorderableGrid::setTileShape(int maxTileWidth, qreal widthToHeight, int rowSpacing, int columnSpacing)
{
    // This bound and the fallback ratio below keep later divisions away from zero.
    m_maxTileWidth = qMax(1, maxTileWidth);
    m_ratio = widthToHeight > 0 ? widthToHeight : 1;
    m_rowSpacing = rowSpacing;
    m_columnSpacing = columnSpacing;
    relayout();
}

// The size is used only in horizontal flow. The spacing shares its field with setTileShape(), so
// the later call wins.
void ReorderableGrid::setTileSize(QSize size, int spacing)
{
    m_fixedSize = size;
    m_columnSpacing = spacing;
    relayout();
}

void ReorderableGrid::setTrailingSpace(int pixels)
{
    m_trailing = pixels;
    relayout();
}

void ReorderableGrid::setTiles(const QList<QWidget*>& tiles)
{
    // The drag indexes refer to the old list, so a drag in progress ends here.
    m_pressed = nullptr;
    m_dragFrom = m_dragTo = -1;
    for (QWidget* old : std::as_const(m_tiles)) {
        // The grid owns its tiles. Deletion is deferred, so an old tile may still be handling an
        // event when the list is replaced.
        if (!tiles.contains(old))
            old->deleteLater();
    }
    m_tiles = tiles;
    for (QWidget* tile : std::as_const(m_tiles)) {
        tile->setParent(m_content);
        // Installing the filter again on a kept tile does not make it run twice.
        tile->installEventFilter(this);
        // Needed because setParent() hides a widget.
        tile->show();
    }
    relayout();
}

int ReorderableGrid::columnCount() const
{
    if (m_flow == Flow::Horizontal)
        return qMax(1, count());
    // With a width of 500, spacing 10 and a maximum of 120, 510 / 130 rounds up to 4 columns, and
    // tileWidth() then gives 470 / 4 = 117. Three columns would make tiles 160 wide.
    const int width = viewport()->width();
    // As many columns as it takes for no tile to be wider than the maximum.
    return qMax(1, static_cast<int>(std::ceil(double(width + m_columnSpacing) / (m_maxTileWidth + m_columnSpacing))));
}

int ReorderableGrid::tileWidth() const
{
    const int columns = columnCount();
    return qMax(1, (viewport()->width() - (columns - 1) * m_columnSpacing) / columns);
}

QSize ReorderableGrid::tileSize() const
{
    if (m_flow == Flow::Horizontal)
        return m_fixedSize;
    const int width = tileWidth();
    return QSize(width, qMax(1, qRound(width / m_ratio)));
}

QRect ReorderableGrid::slotRect(int index) const
{
    const QSize size = tileSize();
    if (m_flow == Flow::Horizontal)
        return QRect(QPoint(index * (size.width() + m_columnSpacing), 0), size);
    const int columns = columnCount();
    // Slots fill row by row: with 4 columns, index 6 is row 1, column 2.
    const int row = index / columns;
    const int column = index % columns;
    return QRect(QPoint(column * (size.width() + m_columnSpacing), row * (size.height() + m_rowSpacing)), size);
}

void ReorderableGrid::relayout()
{
    const int n = count();
    QSize total;
    if (m_flow == Flow::Horizontal) {
        // An empty grid has no last slot to measure. QRect's right edge is inclusive, hence the 1
        // added.
        const int width = n == 0 ? 0 : slotRect(n - 1).right() + 1;
        total = QSize(width + m_trailing, m_fixedSize.height());
    } else {
        const int height = n == 0 ? 0 : slotRect(n - 1).bottom() + 1;
        total = QSize(viewport()->width(), height + m_trailing);
    }
    m_content->resize(total);
    // While a tile is dragged the others make room at the place it would drop.
    QList<QWidget*> order = m_tiles;
    // Dragging A of A, B, C to the last place gives B, C, A: B and C move up and slot 2 stays
    // open.
    if (m_dragFrom >= 0 && m_dragTo >= 0)
        order.move(m_dragFrom, m_dragTo);
    for (int i = 0; i < order.size(); ++i) {
        // The dragged tile follows the pointer, so placing it here would pull it out of the user's
        // hand.
        if (m_dragFrom >= 0 && order[i] == m_tiles[m_dragFrom])
            continue;
        order[i]->setGeometry(slotRect(i));
    }
}

// Picks the slot with the nearest centre, so points in gaps or outside the grid still give a valid
// index. On a tie the lower index wins; an empty grid gives 0.
int ReorderableGrid::slotAt(const QPoint& contentPos) const
{
    int best = 0;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (int i = 0; i < count(); ++i) {
        const QPoint d = slotRect(i).center() - contentPos;
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void ReorderableGrid::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

bool ReorderableGrid::eventFilter(QObject* watched, QEvent* event)
{
    auto* tile = qobject_cast<QWidget*>(watched);
    if (!tile || !m_tiles.contains(tile) || !m_dragEnabled)
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = tile;
            // Kept in content coordinates, because the tile itself moves during a drag and its own
            // coordinates would move with it.
            m_pressPos = tile->mapTo(m_content, mouse->position().toPoint());
            m_grabOffset = mouse->position().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_pressed != tile || !(mouse->buttons() & Qt::LeftButton))
            break;
        const QPoint pos = tile->mapTo(m_content, mouse->position().toPoint());
        if (m_dragFrom < 0) {
            // Shorter movements pass on to the tile, so a slightly shaky click remains a click.
            if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
                break;
            m_dragFrom = static_cast<int>(m_tiles.indexOf(tile));
            m_dragTo = m_dragFrom;
            tile->raise();
        }
        tile->move(pos - m_grabOffset);
        const int to = slotAt(pos);
        // The other tiles are laid out again only when the target slot changes, not on each mouse
        // move.
        if (to != m_dragTo) {
            m_dragTo = to;
            relayout();
        }
        // Scrolls along when the pointer comes near the viewport's edge.
        ensureVisible(pos.x(), pos.y(), 20, 20);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (m_pressed != tile)
            break;
        m_pressed = nullptr;
        // No drag was started, so the tile receives the release and can treat it as a click.
        if (m_dragFrom < 0)
            break;
        const int from = m_dragFrom;
        const int to = m_dragTo;
        // Cleared before relayout(), which would otherwise skip the dropped tile and apply the
        // move a second time.
        m_dragFrom = m_dragTo = -1;
        m_tiles.move(from, to);
        relayout();
        // Emitted after the list and layout are final, so a receiver sees the new order. A tile
        // dropped on its own slot only snaps back.
        if (from != to)
            Q_EMIT tileMoved(from, to);
        // The drop is not a click of the tile.
        return true;
    }
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace kolvane::views
