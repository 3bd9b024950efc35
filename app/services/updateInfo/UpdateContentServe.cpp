#include "services/updateInfo/UpdateContentServe.h"

#include "models/common/ResponseEnvelope.h"
#include "models/content/ContentImgToSend.h"
#include "platform/json/JsonText.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/ServiceNotifier.h"
#include "services/core/TokenService.h"
#include "services/upload/BatchProgress.h"
#include "services/upload/ImageUploader.h"

#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <memory>

using Json = nlohmann::ordered_json;

namespace {

struct Outcome {
    std::optional<Json> reply;
    std::optional<ResponseEnvelope> envelope;
    bool ok() const { return envelope && envelope->ok(); }
};

// Sends the POST and, on success, keeps the reply's token for the session
// the request was made in.
QCoro::Task<Outcome> sendPost(QString path, Json body)
{
    const quint64 session = TokenService::sessionEnds();
    HttpsClient client;
    Outcome outcome;
    outcome.reply = co_await client.post(path, std::move(body));
    outcome.envelope = ResponseEnvelope::read(outcome.reply);
    if (outcome.ok() && !outcome.envelope->token.isEmpty())
        co_await TokenService::renewData(outcome.envelope->token, session);
    co_return outcome;
}

void showFailure(const QPointer<QWidget>& view, const Outcome& outcome)
{
    QString message = outcome.envelope ? outcome.envelope->message : QString();
    if (message.isEmpty())
        message = ResponseEnvelope::NoReplyMessage;
    if (view)
        ServiceNotifier::notify(view, ServiceNotifier::Kind::Error, message);
}

} // namespace

Json UpdateContentServe::postBody(const PostInfo& post)
{
    Json body = Json::object();
    body["content_id"] = post.contentId;
    body["type"] = PostType;
    body["title"] = post.title.toStdString();
    body["content"] = post.content.toStdString();
    body["user_id"] = post.userId;
    body["cover_url"] = post.coverUrl.toStdString();
    body["photo_location_id"] = post.photoLocationId;
    body["post_location_id"] = post.postLocationId;
    body["status"] = post.status;
    body["single_img_price"] = post.singleImgPrice;
    body["group_img_price"] = post.groupImgPrice;
    body["role_code"] = post.roleCode;
    body["keywords"] = post.keywords.toStdString();
    return body;
}

QCoro::Task<qint64> UpdateContentServe::updateContentInfo(PostInfo post, QWidget* context)
{
    QPointer<QWidget> view(context);
    const Outcome outcome = co_await sendPost(SavePostPath, postBody(post));
    if (outcome.ok()) {
        const Json& data = outcome.envelope->data;
        // Pictures must never be saved to post 0: a success without an id
        // is no success.
        const std::optional<qint64> id = JsonText::integer<qint64>(data);
        if (id && *id > 0)
            co_return *id;
        if (view)
            ServiceNotifier::notify(view, ServiceNotifier::Kind::Error, ResponseEnvelope::NoReplyMessage);
        co_return 0;
    }
    showFailure(view, outcome);
    co_return 0;
}

QCoro::Task<bool> UpdateContentServe::saveContentImgInfo(
    qint64 contentId, QWidget* context, qint64 singleImgPrice, QList<ContentImageUrlData> pictures)
{
    QPointer<QWidget> view(context);
    Json entries = Json::array();
    for (const ContentImageUrlData& picture : pictures)
        entries.push_back(ContentImgToSend::of(picture, contentId, singleImgPrice).toJson());
    Json body = Json::object();
    body["user_id"] = GlobalData::userId;
    body["img_data"] = std::move(entries);
    const Outcome outcome = co_await sendPost(SavePicturesPath, std::move(body));
    if (outcome.ok())
        co_return true;
    showFailure(view, outcome);
    co_return false;
}

QCoro::Task<bool> UpdateContentServe::createTopic(QWidget* context, QString topic)
{
    QPointer<QWidget> view(context);
    Json body = Json::object();
    body["topic"] = topic.toStdString();
    const Outcome outcome = co_await sendPost(CreateTopicPath, std::move(body));
    if (outcome.ok())
        co_return true;
    showFailure(view, outcome);
    co_return false;
}

QCoro::Task<QList<ContentImageUrlData>> UpdateContentServe::uploadContentImageAfterSelect(
    UploadProgress progress, QStringList files)
{
    QList<ContentImageUrlData> results;
    results.reserve(files.size());
    // The handler hears the share of the whole list: a file's own fraction
    // would read 100% at the end of each file while the next ones wait.
    auto batch = std::make_shared<BatchProgress>();
    for (qsizetype i = 0; i < files.size(); ++i)
        batch->add(quint64(i), QFileInfo(files.at(i)).size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& file = files.at(i);
        const qint64 sizeKiB = QFileInfo(file).size() / 1024;
        const ImageUploader::Progress report = [progress, batch, i](qint64 sent, qint64 total) {
            if (!progress || total <= 0)
                return;
            batch->report(quint64(i), double(sent) / double(total));
            progress(batch->share(), true);
        };
        const std::optional<UploadUrlsModel> urls
            = co_await ImageUploader::uploadHighDefiAndCompressedImages(nullptr, file, report);
        ContentImageUrlData picture;
        if (urls) {
            picture.originalImageUrl = urls->originalImageUrl;
            picture.compressedImageUrl = urls->compressedImageUrl;
            picture.originalImageSize = sizeKiB;
        }
        results.append(picture);
        batch->finish(quint64(i));
    }
    if (progress)
        progress(1.0, false);
    co_return results;
}
