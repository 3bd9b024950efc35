#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class HttpsClient;
struct ResponseEnvelope;

// A card list fetched page after page with a query of its page's header
// (statuses, search words, sort). A fetch runs only when more than 500 ms have
// passed since the last attempt (the attempt's time is taken even when it then
// stops), none is running and more pages exist; a start-over begins again at
// page 1 once 1000 ms have passed since the last attempt.
//
// Beyond the bare throttles the list always matches its header: a start-over
// asked for inside the window is not dropped but runs once when the window
// ends, nothing is appended while one is pending, and a reply to a fetch sent
// before the latest start-over is dropped without touching the newer fetch's
// loading flag.
//
// A fetch that fails (no reply, a refusal, a reply that does not read) is not
// an empty list: the rows shown stay, `loadFailed` says what to tell the user,
// and the same page may be asked for again. A start-over keeps the rows of the
// query before on screen until the new query's first page has been read, so a
// failed start-over leaves them too. Only a server's empty list empties it.
class APP_EXPORT PagedListState : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    using Clock = std::function<qint64()>;
    using Scheduler = std::function<void(QObject* owner, int ms, std::function<void()> fire)>;

    static constexpr int PageSize = 30;
    static constexpr int FetchSpacingMs = 500;
    static constexpr int RefreshSpacingMs = 1000;

    ~PagedListState() override;

    // Time and delays, for tests; the system clock and Qt timers otherwise.
    void setClockForTest(Clock now, Scheduler schedule);

    const QList<int>& statusList() const { return m_statusList; }
    int page() const { return m_page; }
    bool hasMore() const { return m_hasMore; }
    bool notLoading() const { return m_notLoading; }
    bool refreshPending() const { return m_refreshPending; }
    QString sortField() const { return m_sortField; }
    QString sortType() const { return m_sortType; }
    QString searchText() const { return m_searchText; }
    // Whether the server has answered the current query with a list (rows or
    // none); until then an empty list says nothing about what exists.
    bool answered() const { return m_answered; }
    // What the last fetch's failure told the user; empty once a fetch has
    // been read since.
    QString failure() const { return m_failure; }

    // Each choice starts the list over (subject to the window). The search
    // text alone fetches nothing until searched.
    void setSortField(const QString& field);
    void setSortType(const QString& type);
    void setSearchText(const QString& text) { m_searchText = text; }
    void search() { refreshPage(); }
    // The list as a new page would start it (no search, the first sort, no
    // filter), fetched again; the rows shown stay until its first page comes,
    // and stay under the failure's message when it does not.
    void startAfresh();

    // The query of the next fetch, keys in the platform's order.
    virtual Json query() const = 0;
    // "按照修改时间降序" and the like, for the sort label.
    virtual QString sortLabel() const = 0;

    // The next page, when the throttle and the state allow one.
    void fetchNextPage();
    void refreshPage();

Q_SIGNALS:
    // The rows were emptied or replaced: the first answer to a start-over.
    void listReset();
    // Rows [first, first + count) were appended.
    void rowsAppended(int first, int count);
    // Sort or filter labels changed.
    void choicesChanged();
    // A fetch failed; the rows stay. `message` is the text for the user.
    void loadFailed(const QString& message);
    // `answered()` or `failure()` changed.
    void loadStateChanged();

protected:
    PagedListState(QList<int> statusList, QString path, QString staleReplyLine, QObject* parent);

    // Whether a successful reply's data says there is nothing more.
    virtual bool endsList(const Json& data) const = 0;
    // Renews the session with the token a successful reply carries, if any;
    // `session` is the session the fetch was sent in.
    virtual QCoro::Task<> renewToken(Json reply, QString envelopeToken, quint64 session) = 0;
    // Appends the reply's rows, in place of all rows when `replace`; the count
    // appended, or none (rows untouched) when the reply cannot be read.
    virtual std::optional<int> appendPage(const Json& reply, bool replace) = 0;
    virtual int rowCount() const = 0;
    virtual void clearRows() = 0;
    // Puts the derived list's own filters back to a new page's.
    virtual void resetFilters() { }

    // `appendPage` for a reply read by `Model::fromJson` into a `data` list;
    // an unreadable reply is logged with `what` (the list's name) and adds nothing.
    template <typename Model, typename Row>
    static std::optional<int> appendModelRows(const Json& reply, bool replace, QList<Row>& rows, const QString& what)
    {
        std::optional<Model> model;
        try {
            model = Model::fromJson(reply);
        } catch (const std::exception& e) {
            logUnreadable(what, e);
            return std::nullopt;
        }
        if (replace)
            rows.clear();
        rows.append(model->data);
        return static_cast<int>(model->data.size());
    }

private:
    static void logUnreadable(const QString& what, const std::exception& e);
    QCoro::Task<> fetch(Json query, quint64 generation);
    void startAgain();
    void failed(const std::optional<ResponseEnvelope>& envelope);
    // Empties the rows of an earlier query still on screen.
    void dropEarlierRows();
    qint64 now() const;

    QList<int> m_statusList;
    QString m_path;
    QString m_staleReplyLine;
    // Made with the state, as every request of the list goes through it; each
    // fetch holds it too, so one that outlives the page is still sound.
    std::shared_ptr<HttpsClient> m_client;
    int m_page = 1;
    qint64 m_lastRequestMs = 0;
    bool m_hasMore = true;
    bool m_notLoading = true;
    QString m_sortField = QStringLiteral("updatetime");
    QString m_sortType = QStringLiteral("desc");
    QString m_searchText;

    // Bumped by every start-over: replies to fetches sent before are stale.
    quint64 m_generation = 0;
    bool m_refreshPending = false;
    // The rows on screen belong to the query before the latest start-over.
    bool m_rowsEarlier = false;
    bool m_answered = false;
    QString m_failure;
    Clock m_now;
    Scheduler m_schedule;
    // Ends the coroutines' interest in this object when it goes.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
