/*
 * Sets up the one world that the order list tests share and refills it between tests. start() runs
 * once for the process and must come before reset(), which puts a fresh book, session and clock in
 * place for a test. The manual clock reaches only the states handed to useManualTime(), so a page
 * made without it keeps its own time.
 */
#include "OrderListFixture.h"

#include "TestPlatform.h"
#include "TestTasks.h"
#include "pages/orderPages/manageOrder/ManageOrderListState.h"
#include "services/core/GlobalData.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "services/image/NetworkPictureCache.h"

#include <QDateTime>
#include <QPointer>

OrderListFixture& OrderListFixture::shared()
{
    // Lives until the process ends: its plug-in host must not outlive the
    // application object in a static destructor.
    static OrderListFixture* world = new OrderListFixture;
    return *world;
}

bool OrderListFixture::start(QString* error)
{
    if (m_started)
        return true;
    m_started = true;
    if (!useTestPlatform(m_platform, error))
        return false;
    m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-order-list"));
    return true;
}

void OrderListFixture::reset(QList<OrdersEndpoint::Order> orders)
{
    GlobalData::resetForTest();
    GlobalData::userId = User;
    NetworkPictureCache::instance().resetForTest();
    m_book = OrdersEndpoint::install(m_platform, std::move(orders));
    runTask(TokenService::setData(QStringLiteral("tok-session")));
    // Replies reach the client unless a test says otherwise.
    m_platform.server().loseRepliesTo({});
    m_platform.server().deepenRepliesTo({});
    m_platform.clearRecords();
    // 86,400,000 ms is one day.
    m_time.reset(QDateTime::currentMSecsSinceEpoch() + 86'400'000);
}

QList<OrdersEndpoint::Order> OrderListFixture::orders(int count, qint64 firstId)
{
    QList<OrdersEndpoint::Order> out;
    for (int i = 0; i < count; ++i) {
        // Even steps make the user the seller, odd steps the buyer. With the default first id,
        // orders 1 and 3 are sales and order 2 is a purchase.
        nlohmann::ordered_json row = OrdersEndpoint::sampleRow(firstId + i, i % 2 ? User : 20000, i % 2 ? 20000 : User);
        // Newest first by default: later ids changed later.
        row["updatetime"] = 1767225600 + firstId + i;
        out.append(OrdersEndpoint::Order { row, false });
    }
    return out;
}

void OrderListFixture::useManualTime(ManageOrderListState& state)
{
    // Both callbacks reach m_time through this, which stays valid because the shared world is not
    // destroyed.
    state.setClockForTest([this] { return m_time.now(); },
        [this](QObject* owner, int ms, std::function<void()> fire) { m_time.schedule(owner, ms, std::move(fire)); });
}

void OrderListFixture::advance(qint64 ms) { m_time.advance(ms); }

QList<RecordedRequest> OrderListFixture::listRequests() const
{
    return m_platform.acceptedTo(OrdersEndpoint::ListPath);
}
