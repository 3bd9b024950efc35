#include "pages/orderPages/manageImage/OrderPictureNotices.h"

#include "chat/startup/InitTxim.h"
#include "provider/TransfersProvider.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/core/Storage.h"
#include "services/transfer/ConstantTransferList.h"
#include "services/txim/tximService.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

namespace {
// The notices kept owed that a send under way is settling, so that a second
// batch ending meanwhile (or the sign-in's turn) does not send them as well.
QSet<QString>& beingSent()
{
    static QSet<QString> ids;
    return ids;
}

void tellOwedAtSignIn(qint64 userId) { OrderPictureNotices::tellOwed(userId); }

// Constant-initialised: set while the library loads.
[[maybe_unused]] const bool owedToldAtSignIn = (InitTxim::setSignedIn(&tellOwedAtSignIn), true);
} // namespace

QString OrderPictureNotices::groupId(qint64 orderId) { return QStringLiteral("@KWDX#") + QString::number(orderId); }

QString OrderPictureNotices::originalsUploaded(qint64 count)
{
    return QStringLiteral("我上传了") + QString::number(count) + QStringLiteral("张原图，请查收");
}

QString OrderPictureNotices::refinedUploaded(qint64 count)
{
    return QStringLiteral("我上传了") + QString::number(count) + QStringLiteral("张精修图，请查收");
}

QString OrderPictureNotices::reRefineAsked(const QString& name)
{
    return QStringLiteral("我想要重修这张图：") + name + QStringLiteral("，要求已上传请及时查看。");
}

QCoro::Task<bool> OrderPictureNotices::send(QWidget* context, qint64 orderId, QString text)
{
    const QPointer<QWidget> page(context);
    const HttpsClient restamp;
    Q_UNUSED(restamp);
    tximService chat;
    const bool sent = co_await chat.sendMessage(page.data(), groupId(orderId), text);
    co_return sent;
}

QCoro::Task<bool> OrderPictureNotices::announceArrivals(QWidget* context, qint64 orderId, bool refined)
{
    const QPointer<QWidget> page(context);
    const qint64 owner = GlobalData::userId;
    // Taken now, so that a second batch ending meanwhile does not tell them twice.
    QStringList earlier;
    for (const OwedOrderNotices::Notice& owed : OwedOrderNotices::of(owner)) {
        if (owed.orderId == orderId && owed.refined == refined && !owed.id.isEmpty() && !beingSent().contains(owed.id))
            earlier.append(owed.id);
    }
    for (const QString& id : std::as_const(earlier))
        beingSent().insert(id);
    const qint64 count = TransfersProvider::instance().takeArrivals(orderId, refined)
        + OwedOrderNotices::takeCount(owner, orderId, refined);
    bool told = true;
    for (const QString& id : std::as_const(earlier)) {
        const HttpsClient restamp;
        Q_UNUSED(restamp);
        tximService chat;
        auto resending = chat.resendMessage(page.data(), id);
        const bool settled = co_await resending;
        beingSent().remove(id);
        if (settled)
            OwedOrderNotices::settle(owner, id);
        else
            told = false;
    }
    if (count > 0) {
        const QString text = refined ? refinedUploaded(count) : originalsUploaded(count);
        const HttpsClient restamp;
        Q_UNUSED(restamp);
        tximService chat;
        // Kept owed from the moment it is made: if the run or the session ends
        // before the service answers, it goes again under its id.
        auto made = std::make_shared<QString>();
        auto sending = chat.sendMessage(
            // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
            page.data(), groupId(orderId), text, [owner, orderId, refined, text, made](QString id) {
                *made = id;
                beingSent().insert(id);
                OwedOrderNotices::keepMade(owner, orderId, refined, id, text);
            });
        const bool sent = co_await sending;
        beingSent().remove(*made);
        if (sent) {
            OwedOrderNotices::settle(owner, *made);
        } else {
            told = false;
            LoggerManager::warning(QStringLiteral("订单群通知发送失败：") + groupId(orderId) + QLatin1Char(' ') + text);
            // One never made has told nobody: its pictures wait for the next.
            if (made->isEmpty())
                OwedOrderNotices::owe(owner, orderId, refined, count);
        }
    }
    co_return told;
}

QCoro::Task<> OrderPictureNotices::tellOwed(qint64 userId)
{
    QList<QPair<qint64, bool>> orders;
    for (const OwedOrderNotices::Notice& owed : OwedOrderNotices::of(userId)) {
        if (!orders.contains(qMakePair(owed.orderId, owed.refined)))
            orders.append(qMakePair(owed.orderId, owed.refined));
    }
    for (const auto& [orderId, refined] : std::as_const(orders)) {
        // Another account's session is none of these notices' business.
        if (GlobalData::userId != userId)
            co_return;
        auto telling = announceArrivals(nullptr, orderId, refined);
        co_await telling;
    }
}

qsizetype OrderPictureNotices::unsettled(qint64 orderId, bool refined)
{
    qsizetype made = 0;
    for (const OwedOrderNotices::Notice& owed : OwedOrderNotices::of(GlobalData::userId))
        made += owed.orderId == orderId && owed.refined == refined && !owed.id.isEmpty() ? 1 : 0;
    return made;
}

void OrderPictureNotices::resetForTest()
{
    beingSent().clear();
    Storage::remove(OwedOrderNotices::Key);
}
