#pragma once

#include "app_export.h"
#include "models/content/ContentWaterfallData.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

class HttpsClient;

// What the my-works page knows and fetches: the statuses it was built with,
// the sort, the search text and the posts received so far, page after page.
// A fetch runs only when more than 500 ms have passed since the last attempt
// (the attempt's time is taken even when it then stops), none is running and
// more pages exist; a start-over begins again at page 1 once 1000 ms have
// passed since the last attempt.
//
// Beyond the bare throttles the list always matches its header: a start-over
// asked for inside the window is not dropped but runs once when the window
// ends, nothing is appended while one is pending, and a reply to a fetch sent
// before the latest start-over is dropped without touching the newer fetch's
// loading flag.
class APP_EXPORT ManageContentPageState : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    using Clock = std::function<qint64()>;
    using Scheduler = std::function<void(QObject* owner, int ms, std::function<void()> fire)>;

    static inline const QString Path = QStringLiteral("/mobileapp/content/content_info/get_display_list");
    static constexpr int PageSize = 30;
    static constexpr int FetchSpacingMs = 500;
    static constexpr int RefreshSpacingMs = 1000;
    static inline const QString StaleReplyLine = QStringLiteral("作品列表: 查询已变，丢弃旧的回复");

    // The sort fields offered, in menu order, with their names.
    struct SortField {
        QString value;
        QString name;
    };
    static const QList<SortField>& sortFields();

    explicit ManageContentPageState(QList<int> statusList, QObject* parent = nullptr);
    ~ManageContentPageState() override;

    // Time and delays, for tests; the system clock and Qt timers otherwise.
    void setClockForTest(Clock now, Scheduler schedule);

    const QList<int>& statusList() const { return m_statusList; }
    const QList<ContentWaterfallData>& contentList() const { return m_contentList; }
    int page() const { return m_page; }
    bool hasMore() const { return m_hasMore; }
    bool notLoading() const { return m_notLoading; }
    bool refreshPending() const { return m_refreshPending; }
    QString sortField() const { return m_sortField; }
    QString sortType() const { return m_sortType; }
    QString searchText() const { return m_searchText; }

    // Each choice starts the list over (subject to the window). The search
    // text alone fetches nothing until searched.
    void setSortField(const QString& field);
    void setSortType(const QString& type);
    void setSearchText(const QString& text) { m_searchText = text; }
    void search() { refreshPage(); }

    // "按照修改时间降序" and the like.
    QString sortLabel() const;

    // The query of the next fetch, keys in the platform's order.
    Json query() const;

    void getMyContentWaterfall();
    void refreshPage();

Q_SIGNALS:
    void listReset();
    // Posts [first, first + count) were appended.
    void rowsAppended(int first, int count);
    // The sort label changed.
    void choicesChanged();

private:
    QCoro::Task<> fetch(Json query, quint64 generation);
    void startAgain();
    qint64 now() const;

    QList<int> m_statusList;
    // Made with the state; each fetch holds it too, so one that outlives the
    // page is still sound.
    std::shared_ptr<HttpsClient> m_client;
    int m_page = 1;
    qint64 m_lastRequestMs = 0;
    bool m_hasMore = true;
    bool m_notLoading = true;
    QString m_sortField = QStringLiteral("updatetime");
    QString m_sortType = QStringLiteral("desc");
    QString m_searchText;
    QList<ContentWaterfallData> m_contentList;

    // Bumped by every start-over: replies to fetches sent before are stale.
    quint64 m_generation = 0;
    bool m_refreshPending = false;
    Clock m_now;
    Scheduler m_schedule;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
