#pragma once

#include "DriveDouble.h"
#include "MemoryPreferences.h"
#include "OrderPicturesEndpoint.h"
#include "OrdersEndpoint.h"
#include "PlatformDouble.h"
#include "TestPluginHost.h"

#include <QList>
#include <QString>

#include <memory>

// The pictures page's world: the platform double with one order book and the
// pictures facts, the drive double with the seller's account, a signed-in
// session. One world per executable; `reset` before each test.
class PicturesWorld {
public:
    static constexpr qint64 Seller = 10001;
    static constexpr qint64 Buyer = 10002;
    static constexpr qint64 OrderId = 7;
    static inline const QString BuyerName = QStringLiteral("周以安");
    static inline const QByteArray ConfigKey = QByteArrayLiteral("0123456789abcdef0123456789abcdef");

    static PicturesWorld& shared();
    bool start(QString* error);
    // One order (OrderId, the buyer's name given) in phase `buyerPhase`, its
    // seller's drive access known and its folders made and empty.
    void reset(const QString& buyerName = BuyerName, qint64 buyerPhase = 5);

    QString driveToken() const;
    QString orderFolder(qint64 orderId = OrderId, const QString& buyerName = BuyerName) const;
    // Puts `count` small pictures (compressed copy, and the original when asked)
    // into a picture folder of the order.
    void putPictures(const QString& state, int count, bool withOriginals = true, const QString& prefix = "p",
        qint64 orderId = OrderId, const QString& buyerName = BuyerName);
    // A second order of the same seller.
    void addOrder(qint64 orderId, const QString& buyerName);

    PlatformDouble& platform() { return m_platform; }
    TestPluginHost& host() { return *m_host; }
    DriveDouble& drive() { return m_drive; }
    std::shared_ptr<OrdersEndpoint::Book> orders() { return m_orders; }
    std::shared_ptr<OrderPicturesEndpoint::Book> pictures() { return m_pictures; }
    QList<RecordedRequest> updates() const { return m_platform.acceptedTo(OrdersEndpoint::UpdatePath); }

private:
    PicturesWorld() = default;
    bool m_started = false;
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    PlatformDouble m_platform { QStringLiteral("salt-pictures") };
    DriveDouble m_drive;
    std::shared_ptr<OrdersEndpoint::Book> m_orders;
    std::shared_ptr<OrderPicturesEndpoint::Book> m_pictures;
};
