#pragma once

#include "app_export.h"
#include "models/order/ManageOrderData.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class HttpsClient;

// What the order list page knows and fetches: the query (status group,
// search words, sort, clean-up filters) and the orders received so far, page
// after page. A fetch runs only when more than 500 ms have passed since the
// last attempt, none is running and more pages exist; a refresh starts again
// from page 1 and waits until 1000 ms have passed since the last attempt.
//
// Beyond the bare throttles, the list always matches the query: a refresh
// asked for inside the window is not dropped but runs once the window ends
// (one trailing refresh for any number of changes), nothing is appended
// while one is pending, and a reply to an earlier query is dropped.
class APP_EXPORT ManageOrderListState : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    using Clock = std::function<qint64()>;
    using Scheduler = std::function<void(QObject* owner, int ms, std::function<void()> fire)>;

    static inline const QString Path = QStringLiteral("/mobileapp/order/order_info/get_order_list");
    static constexpr int PageSize = 30;
    static constexpr int FetchSpacingMs = 500;
    static constexpr int RefreshSpacingMs = 1000;
    // The console line for a reply to a query that has changed since.
    static inline const QString StaleReplyLine = QStringLiteral("订单列表: 查询已变，丢弃旧的回复");

    explicit ManageOrderListState(QList<int> statusList, QObject* parent = nullptr);
    ~ManageOrderListState() override;

    // Time and delays, for tests; the system clock and Qt timers otherwise.
    void setClockForTest(Clock now, Scheduler schedule);

    const QList<int>& statusList() const { return m_statusList; }
    const QList<ManageOrderData>& orderList() const { return m_orderList; }
    int page() const { return m_page; }
    bool hasMore() const { return m_hasMore; }
    bool notLoading() const { return m_notLoading; }
    bool refreshPending() const { return m_refreshPending; }

    QString sortField() const { return m_sortField; }
    QString sortType() const { return m_sortType; }
    std::optional<bool> clearedFilter() const { return m_clearedFilter; }
    std::optional<bool> clearingFilter() const { return m_clearingFilter; }
    QString searchText() const { return m_searchText; }

    // The choices of the header; each starts the list again (subject to the
    // refresh window). The search text alone fetches nothing until searched.
    void setSortField(const QString& field);
    void setSortType(const QString& type);
    enum class CleanUp { All, NotCleared, Clearing, Cleared };
    void setCleanUp(CleanUp choice);
    void setSearchText(const QString& text) { m_searchText = text; }
    void search() { refreshPage(); }

    // "按照修改时间降序" and the like, for the sort field button.
    QString sortLabel() const;
    // "全部", "未清理", "清理缓冲期" or "已清理".
    QString cleanUpLabel() const;
    bool isCleanUpChecked(CleanUp choice) const;

    // The query of the next fetch, keys in the platform's order.
    Json query() const;

    void getOrderList();
    void refreshPage();

Q_SIGNALS:
    // The list was emptied (a refresh began).
    void listReset();
    // Rows [first, first + count) were appended.
    void rowsAppended(int first, int count);
    // Sort or filter labels changed.
    void choicesChanged();

private:
    QCoro::Task<> fetch(Json query, quint64 generation);
    void startAgain();
    qint64 now() const;

    QList<int> m_statusList;
    // Made with the state, as every request of the list goes through it; each
    // fetch holds it too, so one that outlives the page is still sound.
    std::shared_ptr<HttpsClient> m_client;
    int m_page = 1;
    qint64 m_lastRequestMs = 0;
    bool m_hasMore = true;
    bool m_notLoading = true;
    QString m_sortField = QStringLiteral("updatetime");
    QString m_sortType = QStringLiteral("desc");
    std::optional<bool> m_clearedFilter;
    std::optional<bool> m_clearingFilter;
    QString m_searchText;
    QList<ManageOrderData> m_orderList;

    // Bumped whenever the query changes: replies sent before are stale.
    quint64 m_generation = 0;
    bool m_refreshPending = false;
    Clock m_now;
    Scheduler m_schedule;
    // Ends the coroutines' interest in this object when it goes.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
