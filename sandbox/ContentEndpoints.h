#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <deque>

class PlatformDouble;
struct RecordedRequest;
struct SandboxResponse;

// The platform's content calls over a store held in memory: the signed-in
// user's posts (listed by status and kind, matched by keywords in title and
// body, sorted and paged as the platform does; loaded one at a time; saved,
// 0 creating a new id), each post's pictures (a save replaces the list),
// topics (searched and created) and users (searched for mentions). It checks
// what the platform checks: a session, the user's own posts, the bodies'
// keys and kinds. Tests can make any one call late, silent, failing,
// unreadable or done with its answer lost.
class ContentEndpoints {
public:
    static inline const QString ListPath = QStringLiteral("/mobileapp/content/content_info/get_display_list");
    static inline const QString LoadPath = QStringLiteral("/mobileapp/content/content_info/get_content_info_for_post");
    static inline const QString TopicsPath = QStringLiteral("/mobileapp/content/content_info/get_content_topic_list");
    static inline const QString UsersPath = QStringLiteral("/mobileapp/content/content_info/get_search_user_list");
    static inline const QString SavePostPath
        = QStringLiteral("/mobileapp/content/content_info/save_update_content_info");
    static inline const QString SavePicturesPath = QStringLiteral("/mobileapp/content/content_info/save_content_img");
    static inline const QString CreateTopicPath = QStringLiteral("/mobileapp/content/content_info/save_content_topic");

    struct Picture {
        QString url;
        QString compressedUrl;
        qint64 size = 0; // KiB
        qint64 singleImgPrice = 0;
    };
    struct Post {
        qint64 id = 0;
        qint64 userId = 0;
        QString title;
        QString content;
        QString coverUrl;
        qint64 type = 2;
        qint64 status = 0;
        qint64 singleImgPrice = 0;
        qint64 groupImgPrice = 0;
        qint64 photoLocationId = 0;
        qint64 postLocationId = 0;
        qint64 roleCode = 0;
        QString keywords;
        qint64 updatetime = 0;
        qint64 numViews = 0;
        qint64 numReads = 0;
        qint64 numLikes = 0;
        qint64 numFavorites = 0;
        QList<Picture> pictures;
    };
    struct Topic {
        qint64 id = 0;
        QString topic;
        qint64 numViews = 0;
    };

    // What the next call to a path gets instead of its answer.
    struct Fault {
        // Lost: the call is carried out, then the connection closes without
        // a byte of its answer.
        enum class Kind { Delay, Silence, HttpError, Code, Unreadable, Lost };
        Kind kind = Kind::Code;
        int delayMs = 0; // Delay: the true answer, this much later
        QString message; // Code: the refusal's message (empty: none at all)
    };

    explicit ContentEndpoints(qint64 userId);

    void install(PlatformDouble& platform);

    // 0 as the id takes the next free one; the post's id is returned.
    qint64 addPost(Post post);
    void addTopic(const QString& topic, qint64 numViews = 0);
    // A user offered for mentions, in the platform's form.
    void addUser(qint64 id, const QString& name, const QString& avatarUrl, const QString& intro = {});

    // Queued per path: each call takes the first fault waiting for its path.
    void faultNext(const QString& path, Fault fault);
    void clearFaults() { m_faults.clear(); }

    const QList<Post>& posts() const { return m_posts; }
    const Post* post(qint64 id) const;
    const QList<Topic>& topics() const { return m_topics; }
    qint64 userId() const { return m_userId; }

    // A post's listing entry and its editing form, as the platform writes them.
    nlohmann::ordered_json listingOf(const Post& post) const;
    static nlohmann::ordered_json editingOf(const Post& post);

    static inline const QString AuthorName = QStringLiteral("沙盒摄影师");
    // Off only for measurements that run without a session.
    bool requireSession = true;

private:
    SandboxResponse answer(
        const RecordedRequest& request, SandboxResponse (ContentEndpoints::*call)(const RecordedRequest&));
    SandboxResponse list(const RecordedRequest& request);
    SandboxResponse load(const RecordedRequest& request);
    SandboxResponse searchTopics(const RecordedRequest& request);
    SandboxResponse searchUsers(const RecordedRequest& request);
    SandboxResponse savePost(const RecordedRequest& request);
    SandboxResponse savePictures(const RecordedRequest& request);
    SandboxResponse createTopic(const RecordedRequest& request);

    qint64 m_userId;
    qint64 m_nextPostId = 5001;
    qint64 m_nextTopicId = 301;
    qint64 m_clock = 1718000000;
    QList<Post> m_posts;
    QList<Topic> m_topics;
    QList<nlohmann::ordered_json> m_users;
    QHash<QString, std::deque<Fault>> m_faults;
};
