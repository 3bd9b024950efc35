#include "pages/orderPages/manageImage/OrderPictureNotices.h"

#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/txim/tximService.h"

#include <QHash>
#include <QPair>
#include <QPointer>
#include <QWidget>

namespace {
// Per order and kind (refined or not), the pictures the group was not told of.
QHash<QPair<qint64, bool>, qint64>& untoldCounts()
{
    static QHash<QPair<qint64, bool>, qint64> counts;
    return counts;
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

QCoro::Task<bool> OrderPictureNotices::announceUploaded(QWidget* context, qint64 orderId, bool refined, qint64 count)
{
    const QPointer<QWidget> page(context);
    // Taken now, so that a second batch ending meanwhile does not tell them twice.
    const qint64 total = untoldCounts().take({ orderId, refined }) + count;
    if (total <= 0)
        co_return true;
    const QString text = refined ? refinedUploaded(total) : originalsUploaded(total);
    const bool sent = co_await send(page.data(), orderId, text);
    if (!sent) {
        untoldCounts()[{ orderId, refined }] += total;
        LoggerManager::warning(QStringLiteral("订单群通知发送失败：") + groupId(orderId) + QLatin1Char(' ') + text);
    }
    co_return sent;
}

qint64 OrderPictureNotices::untold(qint64 orderId, bool refined) { return untoldCounts().value({ orderId, refined }); }

void OrderPictureNotices::resetForTest() { untoldCounts().clear(); }
