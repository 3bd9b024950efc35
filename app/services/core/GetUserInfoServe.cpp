/*
 * Fetches user profiles and prepares the watermark pictures they point to. Every profile request
 * goes through readProfile, which changes no profile state; load then makes the result the run's
 * current profile, while fetch and the seller path leave that alone. Pictures go through
 * prepareWatermark, which downloads and decodes them and reports failure as text in its result.
 */
#include "services/core/GetUserInfoServe.h"

#include "models/common/ResponseEnvelope.h"
#include "models/user/MyUserInfoModel.h"
#include "platform/files/PrivateTempFolder.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/core/TokenService.h"
#include "services/download/AddImageWaterMark.h"
#include "services/download/PlainFetch.h"

#include <QCoroFuture>
#include <QSaveFile>
#include <QUrl>
#include <QtConcurrent>

using Json = nlohmann::ordered_json;

namespace {
QCoro::Task<UserInfoOutcome> readProfile(qint64 userId)
{
    UserInfoOutcome outcome;
    // Compared again after the wait, to recognise a reply that arrives after its session has
    // ended.
    const quint64 session = TokenService::sessionEnds();
    HttpsClient client;
    Json query = Json::object();
    query["user_id"] = userId;
    const std::optional<Json> reply = co_await client.get(GetUserInfoServe::Path, query);
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    if (!envelope || !envelope->ok()) {
        // The platform's own message is preferred; the general text stands in when there is no
        // envelope or its message is empty.
        outcome.failure
            = envelope && !envelope->message.isEmpty() ? envelope->message : ResponseEnvelope::NoReplyMessage;
        co_return outcome;
    }
    // Signed out while waiting: the reply belongs to a session that is over.
    if (TokenService::sessionEnds() != session)
        co_return outcome;

    // The refreshed token is kept even when the profile itself does not read.
    TokenService::renewData(envelope->token);

    try {
        outcome.profile = MyUserInfoModel::fromJson(*reply).data;
    } catch (const std::exception& e) {
        // The exception stops here and becomes an ordinary failure, so those awaiting the profile
        // still get an outcome.
        LoggerManager::error(
            QStringLiteral("the profile reply does not read: %1").arg(QString::fromStdString(e.what())));
        outcome.failure = ResponseEnvelope::NoReplyMessage;
    }
    co_return outcome;
}
} // namespace

QCoro::Task<std::optional<MyUserInfoData>> GetUserInfoServe::call(qint64 userId)
{
    // Goes through load, so it also replaces the run's current profile; use fetch for somebody
    // else's.
    co_return (co_await load(userId)).profile;
}

QCoro::Task<UserInfoOutcome> GetUserInfoServe::load(qint64 userId)
{
    UserInfoOutcome outcome = co_await readProfile(userId);
    if (!outcome.profile)
        co_return outcome;
    // Reached only with a complete profile, so a failed fetch leaves the earlier values standing.
    // Both values must be set before setMyWatermark, which reads the address from here.
    GlobalData::myUserInfo = *outcome.profile;
    GlobalData::isOverdue = outcome.profile->isOverdue;
    setMyWatermark();
    co_return outcome;
}

QCoro::Task<std::optional<MyUserInfoData>> GetUserInfoServe::fetch(qint64 userId)
{
    // Stops at the request itself, without touching GlobalData's profile or starting a watermark
    // check.
    co_return (co_await readProfile(userId)).profile;
}

QCoro::Task<SellerWatermark> GetUserInfoServe::prepareWatermark(QString url)
{
    SellerWatermark watermark;
    QByteArray bytes;
    const QUrl address(url);
    const PlainFetch::Progress noProgress;
    const PlainFetchOutcome fetched = co_await PlainFetch::getAll(address, &bytes, noProgress);
    if (!fetched.ok) {
        LoggerManager::warning(QStringLiteral("水印图片下载失败: ") + fetched.error);
        watermark.error = AddImageWaterMark::UnreadText + QStringLiteral("：水印图片下载失败");
        co_return watermark;
    }
    // Kept as a file beside the download, in a folder of this call's own,
    // while the picture is prepared.
    const QString folder = PrivateTempFolder::makeUnique();
    const PrivateTempFolder::Scope working(folder);
    // The file is optional: decoding works from the bytes in memory, so a missing folder or a
    // failed write does not stop the preparation.
    if (!folder.isEmpty()) {
        QSaveFile file(folder + QStringLiteral("/watermark_file"));
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
            file.commit();
    }
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    QFuture<QImage> future = QtConcurrent::run([bytes]() { return AddImageWaterMark::prepare(bytes); });
    // Decoding runs on a pool thread, and awaiting its future keeps the calling thread free
    // meanwhile.
    const QImage image = co_await qCoro(future).waitForFinished();
    // A null image is how a picture that could not be prepared shows itself; it becomes an error,
    // distinct from having no watermark.
    if (image.isNull()) {
        watermark.error = AddImageWaterMark::UnreadText + QStringLiteral("：水印图片解码失败");
        co_return watermark;
    }
    watermark.prepared = true;
    watermark.image = image;
    co_return watermark;
}

QCoro::Task<SellerWatermark> GetUserInfoServe::setSellerWatermark(qint64 sellerId)
{
    if (sellerId == 0)
        co_return SellerWatermark();
    // Uses readProfile rather than load, so that the seller does not become the signed-in user of
    // the run.
    const UserInfoOutcome seller = co_await readProfile(sellerId);
    if (!seller.profile) {
        // Whether the seller has a watermark is not known: nothing may be
        // saved as if there were none. A session that ended meanwhile has no
        // text of its own.
        SellerWatermark unread;
        unread.error = AddImageWaterMark::UnreadText + QStringLiteral("：")
            + (seller.failure.isEmpty() ? ResponseEnvelope::NoReplyMessage : seller.failure);
        co_return unread;
    }
    if (seller.profile->watermarkUrl.isEmpty())
        co_return SellerWatermark();
    SellerWatermark watermark = co_await prepareWatermark(seller.profile->watermarkUrl);
    // A failed preparation leaves the previous shared image in place; the caller learns of the
    // failure from the returned error.
    if (watermark.prepared)
        GlobalData::sellerWatermarkImage = watermark.image;
    co_return watermark;
}

QCoro::Task<> GetUserInfoServe::setMyWatermark()
{
    if (!GlobalData::myUserInfo || GlobalData::myUserInfo->watermarkUrl.isEmpty())
        co_return;
    // The picture itself is dropped here; only a failure leaves a trace, in the log.
    const SellerWatermark mine = co_await prepareWatermark(GlobalData::myUserInfo->watermarkUrl);
    if (!mine.error.isEmpty())
        LoggerManager::warning(QStringLiteral("我的水印准备失败: ") + mine.error);
}
