#pragma once

#include "app_export.h"
#include "provider/TransfersProvider.h"

#include <QList>
#include <QWidget>

class QLabel;
class QTableView;
class TransferRowDelegate;
class TransferTaskFilter;
class TransferTaskModel;

// The transfer list: the queue's tasks whose status is one of the page's
// (the side bar's groups: waiting and running, done, paused and failed) as a
// table, newest first, with the actions each status allows. Rows follow the
// queue as it reports, one row at a time.
class APP_EXPORT TransferListPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int HeaderHeight = 40;
    static constexpr int RowHeight = 52;
    static constexpr int TypeWidth = 120;
    static constexpr int TimeWidth = 180;
    static constexpr int StatusWidth = 180;
    static constexpr int ActionWidth = 180;
    // The name column's room on a narrow page, taken from the other columns'
    // spare room (never below what their content needs).
    static constexpr int NameLeastWidth = 240;
    static inline const QString EmptyText = QStringLiteral("暂无数据");

    explicit TransferListPage(QList<int> statusList = { 1 }, QWidget* parent = nullptr);

    QList<int> statusList() const { return m_statusList; }
    QTableView* view() const { return m_view; }
    QLabel* emptyText() const { return m_empty; }
    // The rows as shown: filtered and sorted.
    TransferTaskFilter* rows() const { return m_filter; }
    TransfersProvider::Task taskAt(int row) const;
    // Where the row's button lies in the view's viewport; empty when the row has none.
    QRect buttonRect(int row, const QString& button) const;

    // What a click on a row's button does.
    void act(const TransfersProvider::Task& task, const QString& button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitColumns();
    void followEmpty();

    QList<int> m_statusList;
    TransferTaskModel* m_model;
    TransferTaskFilter* m_filter;
    TransferRowDelegate* m_delegate;
    QTableView* m_view;
    QLabel* m_empty = nullptr;
};
