/*
 * Writes posts, their picture lists and topics to the platform, and uploads picture files one
 * after the other. Each write goes through sendPost, which pairs the raw reply with its parsed
 * envelope; the caller then tells apart success, a refusal with a code, and a lost answer. A lost
 * answer is never resent: findSavedPost, holdsPictures or holdsTopic reads the platform's state
 * and decides whether the write counts as done. Parameters are taken by value because the
 * coroutines use them after suspending, and views are held in QPointer because a page may close
 * while a request runs.
 */
#include "services/updateInfo/UpdateContentServe.h"

#include "models/common/JsonReadError.h"
#include "models/common/ResponseEnvelope.h"
#include "models/content/ContentImgToSend.h"
#include "models/content/ContentTopicListModel.h"
#include "models/content/ContentWaterfallModel.h"
#include "models/content/InitEditContentInfoModel.h"
#include "platform/json/JsonText.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/core/ServiceNotifier.h"
#include "services/core/SqlSecureServe.h"
#include "services/core/TokenService.h"
#include "services/upload/BatchProgress.h"
#include "services/upload/ImageUploader.h"

#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <memory>

using Json = nlohmann::ordered_json;

namespace {

// Three cases come out of one request: ok() for success, lost() when no envelope could be read or
// it carries no code, and neither when the platform answered with a code that refuses. Callers
// rely on the difference, since a refusal is final while a lost answer needs a read.
struct Outcome {
    std::optional<Json> reply;
    std::optional<ResponseEnvelope> envelope;
    bool ok() const { return envelope && envelope->ok(); }
    // No answer the platform could have given: the write may have been done.
    bool lost() const { return !envelope || !envelope->hasCode; }
};

// Sends the POST and, on success, keeps the reply's token for the session
// the request was made in.
QCoro::Task<Outcome> sendPost(QString path, Json body)
{
    // Taken before the request suspends: if it were read after the reply, a token from an old
    // session could be filed under the session begun in the meantime.
    const quint64 session = TokenService::sessionEnds();
    HttpsClient client;
    Outcome outcome;
    outcome.reply = co_await client.post(path, std::move(body));
    outcome.envelope = ResponseEnvelope::read(outcome.reply);
    // A refused reply may carry a token too; it is dropped, and so is an empty one, which would
    // otherwise replace a working token.
    if (outcome.ok() && !outcome.envelope->token.isEmpty())
        co_await TokenService::renewData(outcome.envelope->token, session);
    co_return outcome;
}

void showFailure(const QPointer<QWidget>& view, const Outcome& outcome)
{
    // A reply that could not be read has no message, and a readable one may leave it empty; both
    // end in the same fallback text, so the toast is never blank.
    QString message = outcome.envelope ? outcome.envelope->message : QString();
    if (message.isEmpty())
        message = ResponseEnvelope::NoReplyMessage;
    // The view may have been destroyed while the request was waiting; then the failure goes
    // unshown, and the caller still learns of it from the result.
    if (view)
        ServiceNotifier::notify(view, ServiceNotifier::Kind::Error, message);
}

} // namespace

Json UpdateContentServe::postBody(const PostInfo& post)
{
    // ordered_json keeps keys in the order they are inserted, so moving a line below changes the
    // body that is sent.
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

QCoro::Task<UpdateContentServe::SaveOutcome> UpdateContentServe::savePost(PostInfo post, QWidget* context)
{
    QPointer<QWidget> view(context);
    // The post is passed by reference here and not moved away, because a lost answer needs its
    // fields again for the lookup.
    const Outcome outcome = co_await sendPost(SavePostPath, postBody(post));
    SaveOutcome result;
    if (outcome.ok()) {
        // Success alone is not enough: the id must be readable and above 0, since 0 is what
        // SaveOutcome uses for "no id". A success with data 0 or with no number falls through to
        // the lookup below.
        const std::optional<qint64> id = JsonText::integer<qint64>(outcome.envelope->data);
        if (id && *id > 0) {
            result.id = *id;
            co_return result;
        }
    } else if (!outcome.lost()) {
        // A refusal with a code means nothing was written, so unsettled stays false and the caller
        // may send the post again.
        showFailure(view, outcome);
        co_return result;
    }
    // The post may have been written (a success without its id says so):
    // only the user's posts can tell, and a second save would write it twice.
    const Lookup lookup = co_await findSavedPost(post);
    if (lookup.found) {
        LoggerManager::info(QStringLiteral("保存作品: 回复丢失，作品已在平台上 (%1)").arg(lookup.found->id));
        result.id = lookup.found->id;
        co_return result;
    }
    // Two kinds of miss are kept apart. If the list was read and holds no such post, unsettled is
    // false; if the list could not be read, it is true and the id of 0 says nothing about whether
    // the post exists.
    result.unsettled = !lookup.read;
    if (view)
        ServiceNotifier::notify(view, ServiceNotifier::Kind::Error, ResponseEnvelope::NoReplyMessage);
    co_return result;
}

QCoro::Task<qint64> UpdateContentServe::updateContentInfo(PostInfo post, QWidget* context)
{
    // The unsettled flag is dropped here, so a 0 from this call covers a refusal as well as an
    // unknown result. Callers that may retry a new post need savePost instead.
    const SaveOutcome outcome = co_await savePost(std::move(post), context);
    co_return outcome.id;
}

QCoro::Task<UpdateContentServe::Lookup> UpdateContentServe::findSavedPost(PostInfo post)
{
    Json query = Json::object();
    query["page"] = 1;
    query["pageSize"] = LookupPageSize;
    query["my_uid"] = post.userId;
    query["target_type"] = 1;
    query["only_my_post"] = 1;
    query["content_type"] = Json::array({ PostType });
    // Published posts and drafts are both asked for, because the lost save may have written
    // either; the status itself is compared further down.
    query["status"] = Json::array({ 0, 1 });
    // Sorted by update time rather than by creation, so an edited old post also comes to the front
    // of the single page that is read.
    query["sort_field"] = "updatetime";
    query["sort_type"] = "desc";
    // By its title when the search takes the title as it is; else the
    // newest posts, where a post just written stands first.
    const QString keywords = SqlSecureServe::preprocessKeywords(post.title);
    query["keywords"] = keywords == post.title ? keywords.toStdString() : std::string();
    HttpsClient client;
    const std::optional<Json> reply = co_await client.get(OwnPostsPath, std::move(query));
    Lookup lookup;
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    // Returning here leaves read false, which savePost reports as unsettled rather than as "not
    // written".
    if (!envelope || !envelope->ok())
        co_return lookup;
    std::optional<ContentWaterfallModel> model;
    try {
        model = ContentWaterfallModel::fromJson(*reply);
    } catch (const JsonReadError& e) {
        LoggerManager::warning(QStringLiteral("作品列表无法读取: %1").arg(QString::fromUtf8(e.what())));
        co_return lookup;
    }
    // Set only after the whole list was parsed. From here on an empty found means that none of the
    // posts on this page matches.
    lookup.read = true;
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): not a coroutine: a predicate
    const auto wrote = [&post](const ContentWaterfallData& held) {
        // A new post has contentId 0 and no id to compare, so only its contents identify it. An
        // edit must match its own id as well: with contentId 7, a post 9 with the same text is
        // passed over.
        return (post.contentId == 0 || held.id == post.contentId) && held.type == PostType && held.title == post.title
            && held.content == post.content && held.coverUrl == post.coverUrl && held.status == post.status
            && held.singleImgPrice == post.singleImgPrice && held.groupImgPrice == post.groupImgPrice;
    };
    // Points into model->data, which stays unchanged until the match is copied into the lookup;
    // the pointer must not be returned or kept beyond that.
    const ContentWaterfallData* newest = nullptr;
    for (const ContentWaterfallData& held : model->data) {
        // The newest match is chosen here and does not depend on the server's sorting. With
        // matches updated at 10, 30 and 30, the first of the two 30s is kept, because an equal
        // time does not replace it.
        if (wrote(held) && (!newest || held.updatetime > newest->updatetime))
            newest = &held;
    }
    if (newest)
        lookup.found = *newest;
    co_return lookup;
}

QCoro::Task<bool> UpdateContentServe::saveContentImgInfo(
    qint64 contentId, QWidget* context, qint64 singleImgPrice, QList<ContentImageUrlData> pictures)
{
    QPointer<QWidget> view(context);
    Json entries = Json::array();
    // Each entry carries the same post id and single price, and the array keeps the order of the
    // list, which holdsPictures later compares position by position.
    for (const ContentImageUrlData& picture : pictures)
        entries.push_back(ContentImgToSend::of(picture, contentId, singleImgPrice).toJson());
    Json body = Json::object();
    body["user_id"] = GlobalData::userId;
    body["img_data"] = std::move(entries);
    const Outcome outcome = co_await sendPost(SavePicturesPath, std::move(body));
    if (outcome.ok())
        co_return true;
    // Only a lost answer is worth a read. After a refusal with a code the list on the platform is
    // known not to be this one, and the message is shown at once.
    if (outcome.lost()) {
        // The list replaces the post's: the post holding it in this order is the save done.
        const bool held = co_await holdsPictures(contentId, pictures);
        if (held) {
            LoggerManager::info(QStringLiteral("保存作品图片: 回复丢失，图片已在平台上 (%1)").arg(contentId));
            co_return true;
        }
    }
    // Reached after a refusal and also after a lost answer that the read did not confirm;
    // showFailure picks the reply's message or the no-reply text accordingly.
    showFailure(view, outcome);
    co_return false;
}

// False means "not confirmed": a failed request, an unreadable reply and a different list all give
// it, so it is no proof that the save failed.
QCoro::Task<bool> UpdateContentServe::holdsPictures(qint64 contentId, QList<ContentImageUrlData> pictures)
{
    Json query = Json::object();
    query["content_id"] = contentId;
    HttpsClient client;
    const std::optional<Json> reply = co_await client.get(PostInfoPath, std::move(query));
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    if (!envelope || !envelope->ok())
        co_return false;
    std::optional<InitEditContentInfoModel> model;
    try {
        model = InitEditContentInfoModel::fromJson(*reply);
    } catch (const JsonReadError& e) {
        LoggerManager::warning(QStringLiteral("作品无法读取: %1").arg(QString::fromUtf8(e.what())));
        co_return false;
    }
    const QList<initeditcontent::AttachPicture>& held = model->data.attachPicture;
    // Checked first so that the loop can use one index for both lists without running past the
    // shorter one. Two empty lists count as equal.
    if (held.size() != pictures.size())
        co_return false;
    for (qsizetype i = 0; i < held.size(); ++i) {
        const ContentImageUrlData& sent = pictures.at(i);
        // Both addresses and the size must agree at the same position, so the same pictures in
        // another order do not match. The size is compared in the unit it was sent in, whole KiB
        // when the record comes from uploadContentImageAfterSelect.
        if (held.at(i).url != sent.originalImageUrl || held.at(i).compressedImgUrl != sent.compressedImageUrl
            || held.at(i).size != sent.originalImageSize)
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> UpdateContentServe::createTopic(QWidget* context, QString topic)
{
    QPointer<QWidget> view(context);
    Json body = Json::object();
    body["topic"] = topic.toStdString();
    const Outcome outcome = co_await sendPost(CreateTopicPath, std::move(body));
    if (outcome.ok())
        co_return true;
    if (outcome.lost()) {
        // The topic may have been made: the topics the platform offers for
        // its name tell, and a second create would be refused or make two.
        const bool held = co_await holdsTopic(topic);
        if (held) {
            LoggerManager::info(QStringLiteral("创建话题: 回复丢失，话题已在平台上 (%1)").arg(topic));
            co_return true;
        }
    }
    showFailure(view, outcome);
    co_return false;
}

QCoro::Task<bool> UpdateContentServe::holdsTopic(QString topic)
{
    Json query = Json::object();
    query["page"] = 1;
    query["pageSize"] = LookupPageSize;
    // The search uses the preprocessed text, but the loop below compares with the topic as it was
    // given, so the preprocessing can only affect which topics are offered, not what counts as a
    // match.
    query["keywords"] = SqlSecureServe::preprocessKeywords(topic).toStdString();
    HttpsClient client;
    const std::optional<Json> reply = co_await client.get(TopicListPath, std::move(query));
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    if (!envelope || !envelope->ok())
        co_return false;
    std::optional<ContentTopicListModel> model;
    try {
        model = ContentTopicListModel::fromJson(*reply);
    } catch (const JsonReadError& e) {
        LoggerManager::warning(QStringLiteral("话题列表无法读取: %1").arg(QString::fromUtf8(e.what())));
        co_return false;
    }
    for (const ContentTopicListData& held : model->data) {
        // The search may offer topics that merely resemble the name, hence the exact,
        // case-sensitive comparison: "sea" is not settled by "seaside" or "Sea".
        if (held.topic == topic)
            co_return true;
    }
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
    // All weights are added before the first upload starts, so the total stays fixed and the share
    // cannot fall back. With files of 1 MB and 3 MB, the first one done gives 0.25, and half of
    // the second gives (1 + 1.5) / 4 = 0.625.
    for (qsizetype i = 0; i < files.size(); ++i)
        batch->add(quint64(i), QFileInfo(files.at(i)).size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& file = files.at(i);
        // Integer division drops the remainder: 1536 bytes become 1, and a file under 1024 bytes
        // becomes 0.
        const qint64 sizeKiB = QFileInfo(file).size() / 1024;
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
        const ImageUploader::Progress report = [progress, batch, i](qint64 sent, qint64 total) {
            // The handler may be empty, and a total of 0 would make the division below
            // meaningless.
            if (!progress || total <= 0)
                return;
            batch->report(quint64(i), double(sent) / double(total));
            progress(batch->share(), true);
        };
        // No view is passed, so the uploader shows no toast; a failure is seen only in the empty
        // record it leaves.
        const std::optional<UploadUrlsModel> urls
            = co_await ImageUploader::uploadHighDefiAndCompressedImages(nullptr, file, report);
        ContentImageUrlData picture;
        if (urls) {
            picture.originalImageUrl = urls->originalImageUrl;
            picture.compressedImageUrl = urls->compressedImageUrl;
            picture.originalImageSize = sizeKiB;
        }
        // Appended for a failed upload too, so that results[i] still belongs to files[i].
        results.append(picture);
        // A failed file is counted as finished as well; otherwise its weight would hold the share
        // below 1 while the later files report theirs.
        batch->finish(quint64(i));
    }
    // The only call with false. It comes after the last file whatever the uploads' results, and
    // also for an empty list, so a handler can rely on it to end its display.
    if (progress)
        progress(1.0, false);
    co_return results;
}
