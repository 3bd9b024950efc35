#pragma once

#include "app_export.h"
#include "provider/TransfersProvider.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSortFilterProxyModel>

// The transfer queue's tasks as table rows. It follows the queue task by task
// (a row is added, changed or removed per report), so that a progress report
// repaints one row, never the whole list. Row order is arrival order; the
// view's order comes from TransferTaskFilter.
class APP_EXPORT TransferTaskModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, TypeColumn, TimeColumn, StatusColumn, ActionColumn, ColumnCount };
    enum Role {
        TaskRole = Qt::UserRole + 1,
        StatusRole, // the task's status number
        ModifyTimeRole, // seconds; 0 when unknown
        ProgressRole, // sent ÷ total, for the bar
        FinishedRole, // sent equals total: the green text instead of the bar
        ButtonsRole, // the action buttons' texts, a gap as an empty text
        IconKindRole, // "folder", "archive", "text" or "document"
    };

    explicit TransferTaskModel(TransfersProvider& queue, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "yyyy-MM-dd HH:mm" in local time.
    static QString getDate(qint64 secondsSinceEpoch);
    // By the extension of the task's path: none → "folder", "zip" → "archive",
    // "txt" → "text", anything else → "document".
    static QString fileIconKind(const QString& path);
    // The buttons a task of this status offers, in order; "" is the gap.
    static QStringList buttonsFor(qint64 status);
    // The buttons of this task: those of its status, without "恢复到队列"
    // where the queue cannot run the task again.
    QStringList buttonsOf(const TransfersModel& task) const;
    // "已上传"/"已下载" once the task is done, else the whole percent and
    // " % ": full bytes are not yet a finished transfer. A failed task says
    // so before the share that truly went; an upload that arrived and was
    // not recorded with its order says that instead.
    static QString statusText(const TransfersModel& task);

    TransfersProvider::Task taskAt(int row) const { return m_rows.value(row); }

private:
    void reset();
    void add(const TransfersProvider::Task& task);
    void change(const TransfersProvider::Task& task);
    void remove(const TransfersProvider::Task& task);
    void reindexFrom(int row);

    TransfersProvider& m_queue;
    QList<TransfersProvider::Task> m_rows;
    QHash<const TransfersModel*, int> m_rowOf;
};

// The rows whose status is one of the page's, newest first by creation time.
class APP_EXPORT TransferTaskFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    TransferTaskFilter(QList<int> statusList, QObject* parent = nullptr);

    QList<int> statusList() const { return m_statusList; }

    // While held, the rows shown stay where they are: a task that leaves the
    // page's statuses keeps its row (showing what it has become), a new task
    // waits, and none moves. A task the user removes still leaves. Letting
    // go shows the rows as they are now. An empty list is not held.
    void holdRows(bool hold);

    // What tells one task from another, across the copies the queue may hold of it.
    static QString keyOf(const TransfersModel& task);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QList<int> m_statusList;
    bool m_held = false;
    // The held rows' tasks and their places, the top row first.
    QHash<QString, int> m_heldPlace;
};
