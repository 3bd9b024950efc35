#include "pages/contentPages/manageContent/ManageContentPageState.h"

#include "models/common/ResponseEnvelope.h"
#include "models/content/ContentWaterfallModel.h"
#include "services/core/Clock.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/core/SqlSecureServe.h"
#include "services/core/TokenService.h"

#include <QDebug>
#include <QTimer>

const QList<ManageContentPageState::SortField>& ManageContentPageState::sortFields()
{
    static const QList<SortField> fields {
        { QStringLiteral("updatetime"), QStringLiteral("修改时间") },
        { QStringLiteral("group_img_price"), QStringLiteral("套图价格") },
        { QStringLiteral("single_img_price"), QStringLiteral("单图价格") },
        { QStringLiteral("num_likes"), QStringLiteral("点赞数") },
        { QStringLiteral("num_favorites"), QStringLiteral("收藏数") },
    };
    return fields;
}

ManageContentPageState::ManageContentPageState(QList<int> statusList, QObject* parent)
    : QObject(parent)
    , m_statusList(std::move(statusList))
    , m_client(std::make_shared<HttpsClient>())
{
}

ManageContentPageState::~ManageContentPageState() { *m_alive = false; }

void ManageContentPageState::setClockForTest(Clock now, Scheduler schedule)
{
    m_now = std::move(now);
    m_schedule = std::move(schedule);
}

qint64 ManageContentPageState::now() const { return m_now ? m_now() : ::Clock::currentMSecsSinceEpoch(); }

void ManageContentPageState::setSortField(const QString& field)
{
    m_sortField = field;
    Q_EMIT choicesChanged();
    refreshPage();
}

void ManageContentPageState::setSortType(const QString& type)
{
    m_sortType = type;
    Q_EMIT choicesChanged();
    refreshPage();
}

QString ManageContentPageState::sortLabel() const
{
    QString name;
    for (const SortField& f : sortFields()) {
        if (f.value == m_sortField)
            name = f.name;
    }
    return QStringLiteral("按照") + name
        + (m_sortType == QStringLiteral("desc") ? QStringLiteral("降序") : QStringLiteral("升序"));
}

ManageContentPageState::Json ManageContentPageState::query() const
{
    Json q = Json::object();
    q["page"] = m_page;
    q["pageSize"] = PageSize;
    q["my_uid"] = GlobalData::userId;
    q["target_type"] = 1;
    q["only_my_post"] = 1;
    q["content_type"] = Json::array({ 2 });
    Json statuses = Json::array();
    for (int status : m_statusList)
        statuses.push_back(status);
    q["status"] = statuses;
    q["sort_field"] = m_sortField.toStdString();
    q["sort_type"] = m_sortType.toStdString();
    q["keywords"] = SqlSecureServe::preprocessKeywords(m_searchText).toStdString();
    return q;
}

void ManageContentPageState::getMyContentWaterfall()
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

void ManageContentPageState::refreshPage()
{
    // Whatever is still out was asked for the query before this one.
    ++m_generation;
    const qint64 t = now();
    if (t - m_lastRequestMs > RefreshSpacingMs) {
        m_refreshPending = false;
        startAgain();
        return;
    }
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    const int wait = static_cast<int>(m_lastRequestMs + RefreshSpacingMs + 1 - t);
    const auto fire = [this] {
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

void ManageContentPageState::startAgain()
{
    m_page = 1;
    m_contentList.clear();
    m_hasMore = true;
    m_notLoading = true;
    Q_EMIT listReset();
    getMyContentWaterfall();
}

QCoro::Task<> ManageContentPageState::fetch(Json query, quint64 generation)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<HttpsClient> client = m_client;
    const quint64 session = TokenService::sessionEnds();
    const std::optional<Json> reply = co_await client->get(Path, std::move(query));
    if (!*alive)
        co_return;
    if (generation != m_generation) {
        // The newer fetch owns the loading flag now.
        qInfo().noquote() << StaleReplyLine;
        co_return;
    }
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    if (envelope && envelope->ok()) {
        if (!envelope->data.is_array() || envelope->data.empty()) {
            m_hasMore = false;
        } else {
            if (!envelope->token.isEmpty())
                co_await TokenService::renewData(envelope->token, session);
            if (!*alive || generation != m_generation)
                co_return;
            std::optional<ContentWaterfallModel> model;
            try {
                model = ContentWaterfallModel::fromJson(*reply);
            } catch (const std::exception& e) {
                LoggerManager::warning(QStringLiteral("作品列表无法读取: %1").arg(QString::fromStdString(e.what())));
            }
            if (model) {
                const int first = static_cast<int>(m_contentList.size());
                const int count = static_cast<int>(model->data.size());
                m_contentList.append(model->data);
                ++m_page;
                if (count < PageSize)
                    m_hasMore = false;
                Q_EMIT rowsAppended(first, count);
            }
        }
    }
    m_notLoading = true;
}
