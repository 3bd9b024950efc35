/*
 * Mirrors the transfer queue as a flat table and narrows that table to one page's statuses. The
 * model copies the queue's shared task pointers into a row list and keeps a map from pointer to
 * row, so a report on one task finds its row without a search. The two must change together, or
 * later reports would reach the wrong row. The proxy reads tasks only through the model's roles,
 * and while held it decides by the remembered places instead of live status and time.
 */
#include "pages/transferList/TransferTaskModel.h"

#include <QDateTime>
#include <QFileInfo>

#include <cmath>

using Task = TransfersProvider::Task;

TransferTaskModel::TransferTaskModel(TransfersProvider& queue, QObject* parent)
    : QAbstractTableModel(parent)
    , m_queue(queue)
{
    connect(&queue, &TransfersProvider::taskAdded, this, &TransferTaskModel::add);
    connect(&queue, &TransfersProvider::taskChanged, this, &TransferTaskModel::change);
    connect(&queue, &TransfersProvider::taskRemoved, this, &TransferTaskModel::remove);
    connect(&queue, &TransfersProvider::listReset, this, &TransferTaskModel::reset);
    reset();
}

void TransferTaskModel::reset()
{
    beginResetModel();
    m_rows.clear();
    m_rowOf.clear();
    for (const Task& task : m_queue.tasks()) {
        // One pointer can have only one row in the map, so a task the queue lists twice is shown
        // once.
        if (m_rowOf.contains(task.get()))
            continue;
        m_rowOf.insert(task.get(), static_cast<int>(m_rows.size()));
        m_rows.append(task);
    }
    endResetModel();
}

void TransferTaskModel::add(const Task& task)
{
    // The queue may announce a task that already has a row, as when it is handed in again; that
    // counts as a change.
    if (m_rowOf.contains(task.get())) {
        change(task);
        return;
    }
    const int row = static_cast<int>(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.append(task);
    m_rowOf.insert(task.get(), row);
    endInsertRows();
}

void TransferTaskModel::change(const Task& task)
{
    const auto it = m_rowOf.constFind(task.get());
    if (it == m_rowOf.constEnd()) {
        // A task the queue still lists but this view had dropped.
        if (m_queue.tasks().contains(task))
            add(task);
        return;
    }
    // The whole row is reported, since one status change alters the text, the bar and the buttons
    // together.
    Q_EMIT dataChanged(index(*it, 0), index(*it, ColumnCount - 1));
}

void TransferTaskModel::remove(const Task& task)
{
    const auto it = m_rowOf.constFind(task.get());
    if (it == m_rowOf.constEnd())
        return;
    // Copied out because removing the map entry below ends the iterator.
    const int row = *it;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    m_rowOf.remove(task.get());
    // Rows below move up by one: with A, B, C, D at 0 to 3, removing B leaves C at 1 and D at 2.
    // The map must be right before views hear that the removal has ended.
    reindexFrom(row);
    endRemoveRows();
}

void TransferTaskModel::reindexFrom(int row)
{
    for (int i = row; i < m_rows.size(); ++i)
        m_rowOf.insert(m_rows.at(i).get(), i);
}

int TransferTaskModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TransferTaskModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString TransferTaskModel::getDate(qint64 secondsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString TransferTaskModel::fileIconKind(const QString& path)
{
    // Only the last path component counts, so a dot in a parent folder is ignored: "a.b/raw" gives
    // "folder", "x.tar.ZIP" gives "archive", and a name ending in a dot gives "document".
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("folder");
    const QString extension = name.mid(dot + 1).toLower();
    if (extension == QStringLiteral("zip"))
        return QStringLiteral("archive");
    if (extension == QStringLiteral("txt"))
        return QStringLiteral("text");
    return QStringLiteral("document");
}

QStringList TransferTaskModel::buttonsFor(qint64 status)
{
    switch (status) {
    case TransfersModel::Waiting:
        return { QStringLiteral("查看"), QString(), QStringLiteral("移除任务") };
    case TransfersModel::Running:
        return { QStringLiteral("查看"), QString() };
    case TransfersModel::Done:
        return { QStringLiteral("查看"), QString(), QStringLiteral("删除记录") };
    case TransfersModel::Paused:
    case TransfersModel::Failed:
        return { QStringLiteral("恢复到队列"), QString(), QStringLiteral("移除任务") };
    default:
        return { QString() };
    }
}

QStringList TransferTaskModel::buttonsOf(const TransfersModel& task) const
{
    QStringList buttons = buttonsFor(task.status);
    // A failed task that cannot resume goes from resume, gap, remove to gap, remove; the leading
    // gap is then dropped so that the remaining button starts at the edge. For statuses without a
    // resume button nothing is removed and the list stays as it is.
    if (!m_queue.canResume(task) && buttons.removeAll(QStringLiteral("恢复到队列")) > 0 && !buttons.isEmpty()
        && buttons.first().isEmpty())
        buttons.removeFirst();
    return buttons;
}

QString TransferTaskModel::statusText(const TransfersModel& task)
{
    if (task.status == TransfersModel::Done)
        return task.isUpload ? QStringLiteral("已上传") : QStringLiteral("已下载");
    // An unknown or zero size reads as 0 rather than dividing by it. Multiplying by 100.0 keeps
    // the fraction for rounding: 2 of 3 bytes gives 67.
    const double percent = task.imgSize > 0 ? task.imgSent * 100.0 / task.imgSize : 0.0;
    const QString share = QString::number(std::llround(percent)) + QStringLiteral(" % ");
    // A bare share under "传输失败" would read as a transfer still going.
    if (task.status == TransfersModel::Failed && task.isUpload && task.unrecorded.value_or(false))
        return TransfersProvider::UploadedUnrecordedText;
    if (task.status == TransfersModel::Failed)
        return (task.isUpload ? TransfersProvider::UploadFailedText : TransfersProvider::DownloadFailedText) + QLatin1Char(' ') + share;
    return share;
}

QVariant TransferTaskModel::data(const QModelIndex& index, int role) const
{
    // An index kept from before a removal may point past the end.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Task& task = m_rows.at(index.row());
    switch (role) {
    case TaskRole:
        return QVariant::fromValue(task);
    case StatusRole:
        return task->status;
    case ModifyTimeRole:
        return task->modifyTime.value_or(0);
    case ProgressRole:
        return task->imgSize > 0 ? qBound(0.0, double(task->imgSent) / double(task->imgSize), 1.0) : 0.0;
    // Goes by the status, not the bytes: a transfer that has sent everything can still fail in its
    // last step.
    case FinishedRole:
        return task->status == TransfersModel::Done;
    case ButtonsRole:
        return buttonsOf(*task);
    case IconKindRole:
        return fileIconKind(task->path);
    case Qt::ToolTipRole:
        if (index.column() == NameColumn)
            return QFileInfo(task->title).fileName();
        return {};
    case Qt::DisplayRole:
        break;
    default:
        return {};
    }
    switch (index.column()) {
    case NameColumn:
        return QFileInfo(task->title).fileName();
    case TypeColumn:
        return task->isUpload ? QStringLiteral("上传") : QStringLiteral("下载");
    case TimeColumn:
        return task->modifyTime ? getDate(*task->modifyTime) : QString();
    case StatusColumn:
        return statusText(*task);
    case ActionColumn: {
        QStringList buttons = buttonsOf(*task);
        // Gaps are taken out first, or the join would leave two spaces between the buttons.
        buttons.removeAll(QString());
        return buttons.join(QLatin1Char(' '));
    }
    default:
        return {};
    }
}

QVariant TransferTaskModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList headers { QStringLiteral("文件名称"), QStringLiteral("任务类型"),
        QStringLiteral("修改时间"), QStringLiteral("状态"), QStringLiteral("操作") };
    return headers.value(section);
}

TransferTaskFilter::TransferTaskFilter(QList<int> statusList, QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_statusList(std::move(statusList))
{
    // Makes a changed row be filtered and sorted again, so a task moves between pages as its
    // status changes.
    setDynamicSortFilter(true);
    setSortRole(TransferTaskModel::ModifyTimeRole);
}

// Built from the fields rather than the pointer, because the queue may replace a finished task's
// object with another for the same task, and a held row must still be recognised.
QString TransferTaskFilter::keyOf(const TransfersModel& task)
{
    return QStringLiteral("%1\n%2\n%3\n%4").arg(task.id, task.path).arg(task.orderId).arg(task.isUpload);
}

void TransferTaskFilter::holdRows(bool hold)
{
    // Nothing to aim at: what arrives shows at once.
    if (hold == m_held || (hold && rowCount() == 0))
        return;
    m_heldPlace.clear();
    if (hold) {
        // These are the proxy's own rows, in the order shown, so each number is the place the user
        // sees.
        for (int row = 0; row < rowCount(); ++row) {
            if (const Task task = index(row, 0).data(TransferTaskModel::TaskRole).value<Task>())
                m_heldPlace.insert(keyOf(*task), row);
        }
    }
    m_held = hold;
    // Taking hold needs no refresh, as the recorded rows are those already shown. Letting go
    // filters and sorts again, after the flag is cleared so that both use live values.
    if (!hold)
        invalidate();
}

bool TransferTaskFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    // Status is not asked while held: a running task that finishes keeps its row, and a task
    // without a recorded place stays out.
    if (m_held) {
        const Task task = index.data(TransferTaskModel::TaskRole).value<Task>();
        return task && m_heldPlace.contains(keyOf(*task));
    }
    return m_statusList.contains(index.data(TransferTaskModel::StatusRole).toInt());
}

bool TransferTaskFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (m_held) {
        // Shown newest first: the lower place is the "greater" one.
        const Task a = left.data(TransferTaskModel::TaskRole).value<Task>();
        const Task b = right.data(TransferTaskModel::TaskRole).value<Task>();
        // With places 3 and 0, the row at 3 is the lesser, so a descending sort puts place 0 on
        // top.
        if (a && b)
            return m_heldPlace.value(keyOf(*a), -1) > m_heldPlace.value(keyOf(*b), -1);
    }
    // An unknown time is 0 and so sorts as the oldest.
    return left.data(TransferTaskModel::ModifyTimeRole).toLongLong()
        < right.data(TransferTaskModel::ModifyTimeRole).toLongLong();
}
