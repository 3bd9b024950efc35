#pragma once

#include "app_export.h"
#include "models/content/ContentImageUrlData.h"
#include "models/content/ContentWaterfallData.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// The writing calls of the content posts: a post's text and settings, its
// list of pictures, a new topic; and the upload of picture files for the
// shooting script. Each server call uses a client of its own, never throws
// and never writes twice. A failure shows the error toast over the given view
// (when it is still there) with the reply's "message", or the client's
// no-reply text when there is none; the session token of a reply is kept
// only on success, only when it is non-empty text and only for the session
// the request was made in.
//
// The platform's calls carry no request key, so a save whose answer was lost
// (no reply at all, or a success without the post's id) may have been done:
// it is settled by reading what the platform holds, never by sending it
// again. A post or a picture list found as it was sent is a save done, and
// so is a topic the platform offers under the name sent.
class APP_EXPORT UpdateContentServe {
public:
    static inline const QString SavePostPath
        = QStringLiteral("/mobileapp/content/content_info/save_update_content_info");
    static inline const QString SavePicturesPath = QStringLiteral("/mobileapp/content/content_info/save_content_img");
    static inline const QString CreateTopicPath = QStringLiteral("/mobileapp/content/content_info/save_content_topic");
    // The reads that settle a save whose answer was lost.
    static inline const QString OwnPostsPath = QStringLiteral("/mobileapp/content/content_info/get_display_list");
    static inline const QString PostInfoPath
        = QStringLiteral("/mobileapp/content/content_info/get_content_info_for_post");
    static inline const QString TopicListPath
        = QStringLiteral("/mobileapp/content/content_info/get_content_topic_list");
    // How many of the user's newest posts are looked through.
    static constexpr int LookupPageSize = 20;
    // The kind of post the client lists and writes.
    static constexpr qint64 PostType = 2;

    // A post's fields as the save sends them ("content_id" 0 creates a post).
    struct PostInfo {
        qint64 contentId = 0;
        QString title;
        QString content; // with its topic and mention markup
        qint64 userId = 0;
        QString coverUrl; // the compressed copy of the cover picture
        qint64 photoLocationId = 0;
        qint64 postLocationId = 0;
        qint64 status = 0; // 0 published, 1 draft
        qint64 singleImgPrice = 0;
        qint64 groupImgPrice = 0;
        qint64 roleCode = 0;
        QString keywords;
    };

    struct SaveOutcome {
        // The saved post's id; 0 when it was not saved or nobody knows.
        qint64 id = 0;
        // The answer was lost and reading could not tell whether the post
        // was written: a new post must be looked for before it is sent again.
        bool unsettled = false;
    };
    // Saves the post; a lost answer is settled by findSavedPost.
    static QCoro::Task<SaveOutcome> savePost(PostInfo post, QWidget* context);
    // The saved post's id (for a new post the one the server gave it); 0 on
    // failure or when nobody knows.
    static QCoro::Task<qint64> updateContentInfo(PostInfo post, QWidget* context);

    struct Lookup {
        // The user's posts could be read.
        bool read = false;
        // The newest post holding what `post` sends: the same title, body,
        // cover, status and prices, and its id unless it is a new post.
        std::optional<ContentWaterfallData> found;
    };
    // Looks through the user's newest posts for the one a save of `post` wrote.
    static QCoro::Task<Lookup> findSavedPost(PostInfo post);

    // The post's pictures in the given order, replacing its list. True when
    // saved, also when the answer was lost and the post holds them so.
    static QCoro::Task<bool> saveContentImgInfo(
        qint64 contentId, QWidget* context, qint64 singleImgPrice, QList<ContentImageUrlData> pictures);
    // Whether the post holds exactly these pictures, in this order.
    static QCoro::Task<bool> holdsPictures(qint64 contentId, QList<ContentImageUrlData> pictures);
    // True when the topic (without its "#") was created, also when the
    // answer was lost and the platform offers the topic under its name.
    static QCoro::Task<bool> createTopic(QWidget* context, QString topic);
    // Whether the platform offers a topic of exactly this text.
    static QCoro::Task<bool> holdsTopic(QString topic);

    // fraction of the current file's bytes sent, and whether uploads still run
    using UploadProgress = std::function<void(double fraction, bool uploading)>;
    // Uploads each file with its compressed copy, one file after the other.
    // One record per given file, in their order; a file whose upload failed
    // gives an empty record (see isUploaded) and the others still go. The
    // handler hears each upload's progress, then 1.0 and false at the end
    // (at once for no files). Shows nothing itself.
    static QCoro::Task<QList<ContentImageUrlData>> uploadContentImageAfterSelect(
        UploadProgress progress, QStringList files);
    static bool isUploaded(const ContentImageUrlData& picture) { return !picture.originalImageUrl.isEmpty(); }

    // The save's body, keys in the platform's order.
    static nlohmann::ordered_json postBody(const PostInfo& post);
};
