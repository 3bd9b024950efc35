#pragma once

#include "ManualTime.h"
#include "MemoryPreferences.h"
#include "OrdersEndpoint.h"
#include "PlatformDouble.h"
#include "TestPluginHost.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class ManageOrderListState;

// The order list's world for its tests: the platform double serving a book of
// orders for user 10001, a signed-in session, and time that moves only when
// the test says so.
class OrderListFixture {
public:
    static constexpr qint64 User = 10001;

    // One world for the whole executable: the classes of the area share the
    // process-wide session, settings and trust, so they share one double too.
    static OrderListFixture& shared();

    // Starts the double and the token keeper; later calls do nothing.
    bool start(QString* error);
    // Before each test: these orders in the book, records cleared, a session.
    void reset(QList<OrdersEndpoint::Order> orders);

    // `count` orders of user 10001 in status 0, ids from `firstId`.
    static QList<OrdersEndpoint::Order> orders(int count, qint64 firstId = 1);

    void useManualTime(ManageOrderListState& state);
    // Moves time on, firing the delays that fall due.
    void advance(qint64 ms);

    PlatformDouble& platform() { return m_platform; }
    std::shared_ptr<OrdersEndpoint::Book> book() { return m_book; }
    QList<RecordedRequest> listRequests() const;

private:
    OrderListFixture() = default;
    bool m_started = false;
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    PlatformDouble m_platform { QStringLiteral("salt-order-list") };
    std::shared_ptr<OrdersEndpoint::Book> m_book;
    // Ahead of the system clock, so a list that began on it moves on here.
    ManualTime m_time;
};
