/*
 * Paints the cells of the transfer table and turns clicks on the texts in its action column into
 * buttonClicked. Painting, hit testing and measuring of that column all take their positions from
 * buttonRects, so a click is tested against the same rectangles that were drawn. A click spans two
 * events: the press stores the button and the task's key, and the release must match both.
 */
#include "pages/transferList/TransferRowDelegate.h"

#include "pages/transferList/TransferTaskModel.h"
#include "platform/chat/kit/ChatKitCore.h"

#include "platform/views/ResourceIcons.h"
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {
constexpr int Padding = TransferRowDelegate::Padding;
constexpr int IconSide = 20;

// Kinds not listed here get the plain file icon.
ResourceIcons::Name transferIconFor(const QString& kind)
{
    if (kind == QStringLiteral("folder"))
        return ResourceIcons::Name::Folder;
    if (kind == QStringLiteral("archive"))
        return ResourceIcons::Name::Archive;
    if (kind == QStringLiteral("text"))
        return ResourceIcons::Name::Text;
    return ResourceIcons::Name::File;
}
} // namespace

// Lays the buttons out from left to right, centred vertically. In a cell 52 high with a font
// height of 16, each is 20 high and starts 16 below the cell's top. The cell's width is not
// consulted, so buttons can run past a narrow cell; leastWidth gives the room they need.
QList<QPair<QString, QRect>> TransferRowDelegate::buttonRects(
    const QRect& cell, const QStringList& buttons, const QFontMetrics& metrics)
{
    QList<QPair<QString, QRect>> rects;
    int x = cell.left() + Padding;
    const int height = metrics.height() + 4;
    const int top = cell.top() + (cell.height() - height) / 2;
    for (const QString& text : buttons) {
        // An empty string is a spacer: it moves the next button right by ButtonGap and yields no
        // rectangle. Without one, neighbouring buttons touch.
        if (text.isEmpty()) {
            x += ButtonGap;
            continue;
        }
        const int width = metrics.horizontalAdvance(text) + 4;
        rects.append({ text, QRect(x, top, width, height) });
        x += width;
    }
    return rects;
}

// Measures the widest content a column is expected to show and adds the padding of both sides. An
// unknown column gets the padding alone.
int TransferRowDelegate::leastWidth(int column, const QFontMetrics& cells)
{
    const auto widest = [&cells](const QStringList& texts) {
        int most = 0;
        for (const QString& text : texts)
            most = std::max(most, cells.horizontalAdvance(text));
        return most;
    };
    int content = 0;
    switch (column) {
    case TransferTaskModel::NameColumn:
        // Room for the icon and a sample of eight characters; paint elides names that do not fit.
        content = IconSide + Padding + cells.horizontalAdvance(QStringLiteral("文件名称文件名称"));
        break;
    case TransferTaskModel::TypeColumn:
        content = widest({ QStringLiteral("上传"), QStringLiteral("下载") });
        break;
    case TransferTaskModel::TimeColumn:
        // Digits share one width: any date stands for all.
        content = widest({ TransferTaskModel::getDate(0), QStringLiteral("0000-00-00 00:00") });
        break;
    case TransferTaskModel::StatusColumn:
        content = std::max(
            BarWidth, widest({ QStringLiteral("100 % "), QStringLiteral("已上传"), QStringLiteral("已下载"),
                          TransfersProvider::UploadFailedText + QStringLiteral(" 100 % "),
                          TransfersProvider::DownloadFailedText + QStringLiteral(" 100 % ") }));
        break;
    case TransferTaskModel::ActionColumn:
        // Tries each status value from Waiting to Failed, so a status numbered outside that range
        // would not be measured.
        for (qint64 status = TransfersModel::Waiting; status <= TransfersModel::Failed; ++status) {
            const auto rects = buttonRects(QRect(0, 0, 10000, 52), TransferTaskModel::buttonsFor(status), cells);
            // QRect::right() is the last pixel inside, hence the 1. A single button 40 wide starts
            // at Padding and ends at Padding + 39, giving a content of 40; the left padding is
            // taken off because the return adds it again.
            if (!rects.isEmpty())
                content = std::max(content, rects.last().second.right() + 1 - Padding);
        }
        break;
    default:
        break;
    }
    return content + 2 * Padding;
}

void TransferRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QPalette& palette = option.palette;
    const QRect cell = option.rect;
    const QRect inner = cell.adjusted(Padding, 0, -Padding, 0);
    painter->setPen(palette.color(QPalette::Text));
    switch (index.column()) {
    case TransferTaskModel::NameColumn: {
        const QRect iconRect(inner.left(), cell.top() + (cell.height() - IconSide) / 2, IconSide, IconSide);
        painter->drawPixmap(iconRect,
            ResourceIcons::pixmap(transferIconFor(index.data(TransferTaskModel::IconKindRole).toString()),
                option.palette.color(QPalette::Text), IconSide, painter->device()->devicePixelRatioF()));
        const QRect textRect = inner.adjusted(IconSide + Padding, 0, 0, 0);
        const QString name
            = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width());
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, name);
        break;
    }
    case TransferTaskModel::StatusColumn: {
        const QString text = index.data(Qt::DisplayRole).toString();
        // A finished task shows its text alone, without a bar. The break leaves only the switch,
        // so the divider and restore() still follow.
        if (index.data(TransferTaskModel::FinishedRole).toBool()) {
            painter->setPen(kolvane::chat::ChatKitCore::instance().theme().onlineColor);
            painter->drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, text);
            break;
        }
        const int lineHeight = option.fontMetrics.height();
        // The text line, a gap of 4 and the bar are centred together as one block.
        const int top = cell.top() + (cell.height() - lineHeight - 4 - BarHeight) / 2;
        painter->drawText(QRect(inner.left(), top, inner.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
        const QRect bar(inner.left(), top + lineHeight + 4, BarWidth, BarHeight);
        // The bar has no outline; the divider sets its own pen again afterwards.
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette.color(QPalette::Mid));
        painter->drawRoundedRect(bar, 2, 2);
        const double progress = index.data(TransferTaskModel::ProgressRole).toDouble();
        painter->setBrush(palette.color(QPalette::Highlight));
        // Progress is a fraction of the track, so 0.5 fills half of it; it must stay within 0 to 1
        // for the fill to keep inside.
        painter->drawRoundedRect(QRectF(bar.left(), bar.top(), BarWidth * progress, BarHeight), 2, 2);
        break;
    }
    case TransferTaskModel::ActionColumn: {
        // The link role follows the appearance; the chat accent stays dark on a dark ground.
        painter->setPen(palette.color(QPalette::Link));
        const QStringList buttons = index.data(TransferTaskModel::ButtonsRole).toStringList();
        for (const auto& [text, rect] : buttonRects(cell, buttons, option.fontMetrics))
            painter->drawText(rect, Qt::AlignCenter, text);
        break;
    }
    default:
        painter->drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());
        break;
    }
    // The divider under every row.
    painter->setPen(palette.color(QPalette::Mid));
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
}

// Returns the text of the button under a left press or release, or an empty string for other mouse
// buttons, other columns and the space between buttons.
QString TransferRowDelegate::buttonAt(
    const QMouseEvent* mouse, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() != TransferTaskModel::ActionColumn || mouse->button() != Qt::LeftButton)
        return {};
    const QStringList buttons = index.data(TransferTaskModel::ButtonsRole).toStringList();
    for (const auto& [text, rect] : buttonRects(option.rect, buttons, option.fontMetrics)) {
        if (rect.contains(mouse->position().toPoint()))
            return text;
    }
    return {};
}

// Emits buttonClicked only when press and release hit the same button of the same task. The task's
// key is compared rather than the row, because rows can move between the two events and put
// another task under the pointer.
bool TransferRowDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto taskKey = [&index] {
        const TransfersProvider::Task task = index.data(TransferTaskModel::TaskRole).value<TransfersProvider::Task>();
        return task ? TransferTaskFilter::keyOf(*task) : QString();
    };
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressedButton = buttonAt(static_cast<QMouseEvent*>(event), option, index);
        m_pressedTask = m_pressedButton.isEmpty() ? QString() : taskKey();
        // A press on a button is consumed here; presses elsewhere go on to the base class.
        if (!m_pressedButton.isEmpty())
            return true;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const QString button = buttonAt(static_cast<QMouseEvent*>(event), option, index);
        const bool same = !button.isEmpty() && button == m_pressedButton && taskKey() == m_pressedTask;
        // Cleared whether or not the release matched, so an old press cannot pair with a later
        // release, and before the signal, so its receivers run with no press pending.
        m_pressedButton.clear();
        m_pressedTask.clear();
        if (same) {
            Q_EMIT buttonClicked(index, button);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
