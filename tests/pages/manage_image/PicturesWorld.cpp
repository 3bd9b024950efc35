/*
 * Holds the shared backdrop for the pictures page: a test drive, a test platform and a plug-in
 * host with storage. `start` sets these up once per process, and `reset` then rebuilds the orders,
 * the picture facts and the seller's drive account for each test. `addOrder` and `putPictures` add
 * to that state, so they come after `reset`, and the next `reset` discards what they added.
 */
#include "PicturesWorld.h"

#include "DriveAuthEndpoint.h"
#include "TestDrive.h"
#include "TestPlatform.h"
#include "TestTasks.h"
#include "services/core/GlobalData.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "services/transfer/RecordedOriginals.h"

PicturesWorld& PicturesWorld::shared()
{
    // Lives until the process ends: its plug-in host must not outlive the
    // application object in a static destructor.
    static PicturesWorld* world = new PicturesWorld;
    return *world;
}

bool PicturesWorld::start(QString* error)
{
    if (m_started)
        return true;
    m_started = true;
    // `reset` hands this same key to the pictures endpoint, so the two must stay equal.
    qputenv("KOLVANE_CONFIG_KEY", ConfigKey);
    if (!useTestDrive(m_drive, error) || !useTestPlatform(m_platform, error))
        return false;
    m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-manage-image"));
    return true;
}

QString PicturesWorld::driveToken() const { return DriveAuthEndpoint::accessTokenOf(Seller); }

// Order 12 of buyer Li gives /apps/Ostrela/12_Li. The name passed here must match the order's
// `buyer_name` for both to mean the same folder.
QString PicturesWorld::orderFolder(qint64 orderId, const QString& buyerName) const
{
    return QStringLiteral("/apps/Ostrela/%1_%2").arg(orderId).arg(buyerName);
}

void PicturesWorld::reset(const QString& buyerName, qint64 buyerPhase)
{
    GlobalData::resetForTest();
    GlobalData::userId = Seller;
    nlohmann::ordered_json row = OrdersEndpoint::sampleRow(OrderId, Buyer, Seller);
    row["buyer_name"] = buyerName.toStdString();
    row["buyer_phase_sort"] = buyerPhase;
    m_orders = OrdersEndpoint::install(m_platform, { OrdersEndpoint::Order { row, false } });
    m_pictures = OrderPicturesEndpoint::install(m_platform, ConfigKey);
    // Removing the account before making it again leaves no files from an earlier test.
    m_drive.removeAccount(driveToken());
    DriveAuthEndpoint::ensureAccount(m_drive, Seller);
    OrderPicturesEndpoint::OrderPictures facts;
    facts.sellerDriveToken = driveToken();
    m_pictures->orders.insert(OrderId, facts);
    runTask(TokenService::setData(QStringLiteral("tok-session")));
    // What an earlier test recorded is no record of this one's.
    runTask(Storage::remove(RecordedOriginals::Key));
    // The stored value goes first, then the state held in memory, so neither carries over.
    RecordedOriginals::resetForTest();
    // Records are cleared last, so calls made during this setup do not show up in a test's counts.
    m_platform.clearRecords();
    m_drive.clearRecords();
}

// Appends to the endpoints the last `reset` installed, with the same buyer and seller ids as the
// main order.
void PicturesWorld::addOrder(qint64 orderId, const QString& buyerName)
{
    nlohmann::ordered_json row = OrdersEndpoint::sampleRow(orderId, Buyer, Seller);
    row["buyer_name"] = buyerName.toStdString();
    m_orders->orders.append(OrdersEndpoint::Order { row, false });
    OrderPicturesEndpoint::OrderPictures facts;
    facts.sellerDriveToken = driveToken();
    m_pictures->orders.insert(orderId, facts);
}

void PicturesWorld::putPictures(const QString& state, int count, bool withOriginals, const QString& prefix,
    qint64 orderId, const QString& buyerName)
{
    const QString folder = orderFolder(orderId, buyerName);
    for (int i = 0; i < count; ++i) {
        // The index is padded to four digits: prefix a and index 7 end in a0007.jpg. Both copies
        // share this name, which is what pairs a compressed picture with its original.
        const QString name = QStringLiteral("/%1/%2%3.jpg").arg(state, prefix).arg(i, 4, 10, QLatin1Char('0'));
        // The time rises by one with each index, giving the pictures of one call distinct, ordered
        // times.
        m_drive.putFile(driveToken(), folder + QStringLiteral("/压缩") + name, "jpeg", 1764547200 + i);
        if (withOriginals)
            m_drive.putFile(
                driveToken(), folder + QStringLiteral("/原图") + name, QByteArray(3000, 'j'), 1764547200 + i);
    }
}
