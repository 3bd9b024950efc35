/*
 * Turns header choices and scrolling into spaced requests and reports the results as signals,
 * while derived lists supply the query and keep the rows. A choice goes through refreshPage, at
 * once or after a wait, to startAgain and fetchNextPage, which launches the fetch coroutine.
 * m_generation tells a fetch whether its query is still current, and m_notLoading keeps a second
 * one from starting within the same generation.
 */
#include "widgets/cardGrid/PagedListState.h"

#include "models/common/ResponseEnvelope.h"
#include "services/core/Clock.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/core/TokenService.h"

#include <QDebug>
#include <QTimer>

PagedListState::PagedListState(QList<int> statusList, QString path, QString staleReplyLine, QObject* parent)
    : QObject(parent)
    , m_statusList(std::move(statusList))
    , m_path(std::move(path))
    , m_staleReplyLine(std::move(staleReplyLine))
    , m_client(std::make_shared<HttpsClient>())
{
}

PagedListState::~PagedListState() { *m_alive = false; }

void PagedListState::setClockForTest(Clock now, Scheduler schedule)
{
    m_now = std::move(now);
    m_schedule = std::move(schedule);
}

qint64 PagedListState::now() const { return m_now ? m_now() : ::Clock::currentMSecsSinceEpoch(); }

void PagedListState::setSortField(const QString& field)
{
    m_sortField = field;
    Q_EMIT choicesChanged();
    refreshPage();
}

void PagedListState::setSortType(const QString& type)
{
    m_sortType = type;
    Q_EMIT choicesChanged();
    refreshPage();
}

void PagedListState::startAfresh()
{
    // Set directly, as each setter would ask for a start-over of its own.
    m_sortField = QStringLiteral("updatetime");
    m_sortType = QStringLiteral("desc");
    m_searchText.clear();
    resetFilters();
    Q_EMIT choicesChanged();
    refreshPage();
}

void PagedListState::logUnreadable(const QString& what, const std::exception& e)
{
    LoggerManager::warning(QStringLiteral("%1无法读取: %2").arg(what, QString::fromStdString(e.what())));
}

void PagedListState::fetchNextPage()
{
    // The pending start-over fetches page 1 of the new query; a page fetched
    // now would belong to neither list.
    if (m_refreshPending)
        return;
    const qint64 t = now();
    if (t - m_lastRequestMs <= FetchSpacingMs)
        return;
    m_lastRequestMs = t;
    if (!m_notLoading || !m_hasMore)
        return;
    m_notLoading = false;
    fetch(query(), m_generation);
}

void PagedListState::refreshPage()
{
    // Whatever is still out was asked for the query before this one.
    ++m_generation;
    const qint64 t = now();
    if (t - m_lastRequestMs > RefreshSpacingMs) {
        m_refreshPending = false;
        startAgain();
        return;
    }
    // The waiting start-over calls query() when it fires, so it picks up this later choice too.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // The test above is strict, hence the 1: with the last request at 10000 and now at 10400 the
    // wait is 601, which ends at 11001.
    const int wait = static_cast<int>(m_lastRequestMs + RefreshSpacingMs + 1 - t);
    const auto fire = [this] {
        // Cleared first: if the timer fired early, refreshPage would otherwise return without
        // arranging another wait.
        m_refreshPending = false;
        refreshPage();
    };
    if (m_schedule) {
        m_schedule(this, wait, fire);
    } else {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [timer, fire] {
            timer->deleteLater();
            fire();
        });
        timer->start(wait);
    }
}

void PagedListState::startAgain()
{
    m_page = 1;
    // The rows stay on screen until the new query's first page has been read.
    m_rowsEarlier = rowCount() > 0;
    m_hasMore = true;
    // An older fetch may still be out; its generation no longer matches, so it will not touch this
    // flag.
    m_notLoading = true;
    m_answered = false;
    Q_EMIT loadStateChanged();
    fetchNextPage();
}

void PagedListState::dropEarlierRows()
{
    if (!m_rowsEarlier)
        return;
    m_rowsEarlier = false;
    clearRows();
    Q_EMIT listReset();
}

void PagedListState::failed(const std::optional<ResponseEnvelope>& envelope)
{
    // A refusal says why in its "message"; anything else never reached the
    // list at all.
    const bool refused = envelope && !envelope->ok() && !envelope->message.isEmpty();
    m_failure = refused ? envelope->message : ResponseEnvelope::NoReplyMessage;
    Q_EMIT loadStateChanged();
    Q_EMIT loadFailed(m_failure);
}

QCoro::Task<> PagedListState::fetch(Json query, quint64 generation)
{
    // Held by the coroutine itself, since this object may be gone after a co_await; the flag is
    // tested before members are read.
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<HttpsClient> client = m_client;
    const quint64 session = TokenService::sessionEnds();
    const std::optional<Json> reply = co_await client->get(m_path, std::move(query));
    if (!*alive)
        co_return;
    if (generation != m_generation) {
        // The newer fetch owns the loading flag now.
        qInfo().noquote() << m_staleReplyLine;
        co_return;
    }
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    bool read = false;
    if (envelope && envelope->ok()) {
        if (endsList(envelope->data)) {
            dropEarlierRows();
            m_hasMore = false;
            read = true;
        } else {
            co_await renewToken(*reply, envelope->token, session);
            // Renewing the token waited as well, so both may have changed.
            if (!*alive || generation != m_generation)
                co_return;
            const bool replace = m_rowsEarlier;
            // Without a count, m_rowsEarlier and m_page stay as they were, so a retry asks for the
            // same page and still replaces the old rows.
            if (const std::optional<int> count = appendPage(*reply, replace)) {
                read = true;
                if (replace) {
                    m_rowsEarlier = false;
                    Q_EMIT listReset();
                }
                ++m_page;
                // A page of 30 leaves the end open; one of 12 is the last.
                if (*count < PageSize)
                    m_hasMore = false;
                // With 30 rows before and 12 new ones this reports first 30, count 12.
                Q_EMIT rowsAppended(rowCount() - *count, *count);
            }
        }
    }
    m_notLoading = true;
    if (!read) {
        failed(envelope);
        co_return;
    }
    // Worked out before both are overwritten; further good pages change neither and stay silent.
    const bool changed = !m_answered || !m_failure.isEmpty();
    m_answered = true;
    m_failure.clear();
    if (changed)
        Q_EMIT loadStateChanged();
}
