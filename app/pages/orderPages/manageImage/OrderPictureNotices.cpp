#include "pages/orderPages/manageImage/OrderPictureNotices.h"

#include "services/core/HttpsClient.h"
#include "services/txim/tximService.h"

#include <QPointer>
#include <QWidget>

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
