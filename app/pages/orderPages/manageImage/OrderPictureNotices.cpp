#include "pages/orderPages/manageImage/OrderPictureNotices.h"

#include "provider/TransfersProvider.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/txim/tximService.h"

#include <QHash>
#include <QStringList>
#include <QPointer>
#include <QWidget>

namespace {
// Per account, order and kind (refined or not), the notices whose send
// failed, by their message ids.
QString noticeKey(qint64 orderId, bool refined)
{
    return QStringLiteral("%1/%2/%3").arg(GlobalData::userId).arg(orderId).arg(refined ? 1 : 0);
}

QHash<QString, QStringList>& unsettledNotices()
{
    static QHash<QString, QStringList> notices;
    return notices;
}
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
    const QString key = noticeKey(orderId, refined);
    // Taken now, so that a second batch ending meanwhile does not tell them twice.
    const QStringList earlier = unsettledNotices().take(key);
    const qint64 count = TransfersProvider::instance().takeArrivals(orderId, refined);
    QStringList still;
    for (const QString& id : earlier) {
        const HttpsClient restamp;
        Q_UNUSED(restamp);
        tximService chat;
        auto resending = chat.resendMessage(page.data(), id);
        const bool settled = co_await resending;
        if (!settled)
            still.append(id);
    }
    if (count > 0) {
        const QString text = refined ? refinedUploaded(count) : originalsUploaded(count);
        const HttpsClient restamp;
        Q_UNUSED(restamp);
        tximService chat;
        QString id;
        auto sending = chat.sendMessage(page.data(), groupId(orderId), text, &id);
        const bool sent = co_await sending;
        if (!sent) {
            LoggerManager::warning(QStringLiteral("订单群通知发送失败：") + groupId(orderId) + QLatin1Char(' ') + text);
            // Made but not known to have arrived: the same message goes again.
            // One never made has told nobody: its pictures wait for the next.
            if (!id.isEmpty())
                still.append(id);
            else
                TransfersProvider::instance().giveBackArrivals(orderId, refined, count);
        }
    }
    if (!still.isEmpty())
        unsettledNotices()[key].append(still);
    co_return still.isEmpty();
}

qsizetype OrderPictureNotices::unsettled(qint64 orderId, bool refined)
{
    return unsettledNotices().value(noticeKey(orderId, refined)).size();
}

void OrderPictureNotices::resetForTest() { unsettledNotices().clear(); }
