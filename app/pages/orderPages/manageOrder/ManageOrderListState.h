#pragma once

#include "app_export.h"
#include "models/order/ManageOrderData.h"
#include "widgets/cardGrid/PagedListState.h"

#include <QList>
#include <QString>

#include <optional>

// What the order list page knows and fetches: the query (status group,
// search words, sort, clean-up filters) and the orders received so far, page
// after page (paging and throttles as `PagedListState` keeps them).
class APP_EXPORT ManageOrderListState : public PagedListState {
    Q_OBJECT
public:
    static inline const QString Path = QStringLiteral("/mobileapp/order/order_info/get_order_list");
    // The console line for a reply to a query that has changed since.
    static inline const QString StaleReplyLine = QStringLiteral("订单列表: 查询已变，丢弃旧的回复");

    explicit ManageOrderListState(QList<int> statusList, QObject* parent = nullptr);

    const QList<ManageOrderData>& orderList() const { return m_orderList; }

    std::optional<bool> clearedFilter() const { return m_clearedFilter; }
    std::optional<bool> clearingFilter() const { return m_clearingFilter; }

    // The clean-up choice of the header; it starts the list again (subject to
    // the refresh window).
    enum class CleanUp { All, NotCleared, Clearing, Cleared };
    void setCleanUp(CleanUp choice);

    // "按照修改时间降序" and the like, for the sort field button.
    QString sortLabel() const override;
    // "全部", "未清理", "清理缓冲期" or "已清理".
    QString cleanUpLabel() const;
    bool isCleanUpChecked(CleanUp choice) const;

    Json query() const override;

    void getOrderList() { fetchNextPage(); }

protected:
    bool endsList(const Json& data) const override;
    QCoro::Task<> renewToken(Json reply, QString envelopeToken, quint64 session) override;
    std::optional<int> appendPage(const Json& reply, bool replace) override;
    int rowCount() const override { return static_cast<int>(m_orderList.size()); }
    void clearRows() override { m_orderList.clear(); }
    void resetFilters() override
    {
        m_clearedFilter.reset();
        m_clearingFilter.reset();
    }

private:
    std::optional<bool> m_clearedFilter;
    std::optional<bool> m_clearingFilter;
    QList<ManageOrderData> m_orderList;
};
