#include "pages/orderPages/manageOrder/ManageOrderListState.h"

#include "models/common/ResponseEnvelope.h"
#include "models/order/ManageOrderListModel.h"
#include "services/core/Clock.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/core/SqlSecureServe.h"
#include "services/order/OrderReplyToken.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

ManageOrderListState::ManageOrderListState(QList<int> statusList, QObject* parent)
    : QObject(parent)
    , m_statusList(std::move(statusList))
    , m_client(std::make_shared<HttpsClient>())
{
}

ManageOrderListState::~ManageOrderListState() { *m_alive = false; }

void ManageOrderListState::setClockForTest(Clock now, Scheduler schedule)
{
    m_now = std::move(now);
    m_schedule = std::move(schedule);
}

qint64 ManageOrderListState::now() const { return m_now ? m_now() : ::Clock::currentMSecsSinceEpoch(); }

void ManageOrderListState::setSortField(const QString& field)
{
    m_sortField = field;
    Q_EMIT choicesChanged();
    refreshPage();
}

void ManageOrderListState::setSortType(const QString& type)
{
    m_sortType = type;
    Q_EMIT choicesChanged();
    refreshPage();
}

void ManageOrderListState::setCleanUp(CleanUp choice)
{
    switch (choice) {
    case CleanUp::All:
        m_clearedFilter.reset();
        m_clearingFilter.reset();
        break;
    case CleanUp::NotCleared:
        m_clearedFilter = false;
        m_clearingFilter = false;
        break;
    case CleanUp::Clearing:
        m_clearingFilter = true;
        m_clearedFilter = false;
        break;
    case CleanUp::Cleared:
        // The buffer-period flag stays as it was.
        m_clearedFilter = true;
        break;
    }
    Q_EMIT choicesChanged();
    refreshPage();
}

QString ManageOrderListState::sortLabel() const
{
    const bool ascending = m_sortType == QStringLiteral("asc");
    if (m_sortField == QStringLiteral("begin_time"))
        return ascending ? QStringLiteral("按照拍摄时间升序") : QStringLiteral("按照拍摄时间降序");
    if (m_sortField == QStringLiteral("total_price"))
        return ascending ? QStringLiteral("按照订单总价升序") : QStringLiteral("按照订单总价降序");
    return ascending ? QStringLiteral("按照修改时间升序") : QStringLiteral("按照修改时间降序");
}

QString ManageOrderListState::cleanUpLabel() const
{
    if (!m_clearedFilter && !m_clearingFilter)
        return QStringLiteral("全部");
    if (m_clearedFilter == false && m_clearingFilter == false)
        return QStringLiteral("未清理");
    if (m_clearingFilter == true && m_clearedFilter == false)
        return QStringLiteral("清理缓冲期");
    if (m_clearedFilter == true)
        return QStringLiteral("已清理");
    return QStringLiteral("全部");
}

bool ManageOrderListState::isCleanUpChecked(CleanUp choice) const
{
    switch (choice) {
    case CleanUp::All:
        return !m_clearedFilter && !m_clearingFilter;
    case CleanUp::NotCleared:
        return m_clearedFilter == false && m_clearingFilter == false;
    case CleanUp::Clearing:
        return m_clearingFilter == true && m_clearedFilter == false;
    case CleanUp::Cleared:
        return m_clearedFilter == true;
    }
    return false;
}

ManageOrderListState::Json ManageOrderListState::query() const
{
    Json q = Json::object();
    q["page"] = m_page;
    q["pageSize"] = PageSize;
    q["user_id"] = GlobalData::userId;
    q["keywords"] = SqlSecureServe::preprocessKeywords(m_searchText).toStdString();
    Json statuses = Json::array();
    for (int status : m_statusList)
        statuses.push_back(status);
    q["status"] = statuses;
    q["sort_field"] = m_sortField.toStdString();
    q["sort_type"] = m_sortType.toStdString();
    if (m_clearedFilter)
        q["is_cleared"] = *m_clearedFilter;
    if (m_clearingFilter)
        q["is_clearing"] = *m_clearingFilter;
    return q;
}

void ManageOrderListState::getOrderList()
{
    // The pending refresh fetches page 1 of the new query; a page fetched now
    // would belong to neither the old list nor the new one.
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

void ManageOrderListState::refreshPage()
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

void ManageOrderListState::startAgain()
{
    m_page = 1;
    m_orderList.clear();
    m_hasMore = true;
    m_notLoading = true;
    Q_EMIT listReset();
    getOrderList();
}

QCoro::Task<> ManageOrderListState::fetch(Json query, quint64 generation)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<HttpsClient> client = m_client;
    const std::optional<Json> reply = co_await client->get(Path, std::move(query));
    if (!*alive)
        co_return;
    if (generation != m_generation) {
        qInfo().noquote() << StaleReplyLine;
        co_return;
    }
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    if (envelope && envelope->ok()) {
        if (envelope->data.is_array() && envelope->data.empty()) {
            m_hasMore = false;
        } else {
            co_await OrderReplyToken::renew(*reply);
            if (!*alive || generation != m_generation)
                co_return;
            std::optional<ManageOrderListModel> model;
            try {
                model = ManageOrderListModel::fromJson(*reply);
            } catch (const std::exception& e) {
                LoggerManager::warning(QStringLiteral("订单列表无法读取: %1").arg(QString::fromStdString(e.what())));
            }
            if (model) {
                const int first = static_cast<int>(m_orderList.size());
                const int count = static_cast<int>(model->data.size());
                m_orderList.append(model->data);
                ++m_page;
                if (count < PageSize)
                    m_hasMore = false;
                Q_EMIT rowsAppended(first, count);
            }
        }
    }
    m_notLoading = true;
}
