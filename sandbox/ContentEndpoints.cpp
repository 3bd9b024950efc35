/*
 * Answers content requests from lists of posts, topics and users held in the object, so what a
 * save writes shows up in later listings and loads. install() binds each path to a handler through
 * answer(), which first looks for a queued fault and otherwise runs the handler. Handlers check
 * the session and the parameters before they read or change the store, then answer through reply()
 * on success or contentRefuse() on refusal. Times come from a counter, not the system clock, so
 * the same calls give the same times on every run. install() has to run before requests can
 * arrive, while posts, topics, users and faults may be added before or after it.
 */
#include "ContentEndpoints.h"

#include "PlatformDouble.h"

#include <algorithm>

using Json = nlohmann::ordered_json;

namespace {
// Empty when the header has no text, which the handlers take as not signed in while requireSession
// is on. The text itself is not compared with anything.
QString contentSession(const RecordedRequest& request) { return QString::fromUtf8(request.header("Authorization")); }

// Hands the caller's own session text to the envelope along with the data. contentRefuse() has no
// request to read it from and leaves that argument out.
SandboxResponse reply(const RecordedRequest& request, qint64 code, const Json& data, const QString& message)
{
    return PlatformDouble::json(PlatformDouble::envelope(code, data, message, contentSession(request)));
}

// A refusal is told by code 1 and null data inside an ordinary envelope, not by an HTTP error
// status. Only the message differs from one refusal to the next.
SandboxResponse contentRefuse(const QString& message)
{
    return PlatformDouble::json(PlatformDouble::envelope(1, nullptr, message));
}

// A key counts only when it occurs exactly once and parses whole: a missing key,
// "status=1&status=2" and "12a" all give nullopt. Comparing nullopt with a number is always
// unequal, so callers that test against m_userId refuse a missing value without a separate check.
std::optional<qint64> contentIntegerOf(const RecordedRequest& request, const QString& key)
{
    const QStringList values = request.queryValues(key);
    if (values.size() != 1)
        return std::nullopt;
    bool ok = false;
    const qint64 v = values.first().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// For keys that may repeat. Values that don't parse are dropped and the rest kept, so "1", "x",
// "3" gives 1 and 3. The result may be empty, and list() then matches no post at all.
QList<qint64> integersOf(const RecordedRequest& request, const QString& key)
{
    QList<qint64> out;
    for (const QString& value : request.queryValues(key)) {
        bool ok = false;
        const qint64 v = value.toLongLong(&ok);
        if (ok)
            out.append(v);
    }
    return out;
}

// The false argument makes the parser return a discarded value instead of throwing. That becomes
// null here, so the callers' is_object() test catches malformed text and a wrong top-level kind
// alike.
Json contentBodyOf(const RecordedRequest& request)
{
    Json body = Json::parse(request.body.toStdString(), nullptr, false);
    return body.is_discarded() ? Json() : body;
}

// contains() has to come first: on a const Json, operator[] with an absent key is undefined. A
// number written as 3.0 is a float to the parser and fails this test.
bool contentIsInteger(const Json& body, const char* key) { return body.contains(key) && body[key].is_number_integer(); }
bool isText(const Json& body, const char* key) { return body.contains(key) && body[key].is_string(); }
// Call only after isText() has passed for the key, since get<std::string>() throws on any other
// kind.
QString textOf(const Json& body, const char* key) { return QString::fromStdString(body[key].get<std::string>()); }

// A page of rows with the given page number and size.
template <class T> QList<T> pageOf(const QList<T>& rows, qint64 page, qint64 pageSize)
{
    // Pages count from 1: page 3 of size 20 starts at row 40, and with 45 rows mid() returns the
    // last 5. A page past the end gives an empty list, so the client sees a success with no rows.
    const qint64 first = (page - 1) * pageSize;
    if (first >= rows.size())
        return {};
    return rows.mid(static_cast<qsizetype>(first), static_cast<qsizetype>(pageSize));
}

// Both keys are required; page starts at 1 and pageSize runs from 1 to 100. The two outputs are
// written only when both pass, so after a false return they hold what the caller put there.
bool pagingOk(const RecordedRequest& request, qint64& page, qint64& pageSize)
{
    const std::optional<qint64> p = contentIntegerOf(request, QStringLiteral("page"));
    const std::optional<qint64> s = contentIntegerOf(request, QStringLiteral("pageSize"));
    if (!p || !s || *p < 1 || *s < 1 || *s > 100)
        return false;
    page = *p;
    pageSize = *s;
    return true;
}
} // namespace

ContentEndpoints::ContentEndpoints(qint64 userId)
    : m_userId(userId)
{
}

// The registered handlers keep the this pointer, so this object must outlive any request still
// routed to them. The reference to platform is used only while install() runs.
void ContentEndpoints::install(PlatformDouble& platform)
{
    const auto route = [this, &platform](const QByteArray& method, const QString& path,
                           SandboxResponse (ContentEndpoints::*call)(const RecordedRequest&)) {
        platform.on(method, path, [this, call](const RecordedRequest& request) { return answer(request, call); });
    };
    route("GET", ListPath, &ContentEndpoints::list);
    route("GET", LoadPath, &ContentEndpoints::load);
    route("GET", TopicsPath, &ContentEndpoints::searchTopics);
    route("GET", UsersPath, &ContentEndpoints::searchUsers);
    route("POST", SavePostPath, &ContentEndpoints::savePost);
    route("POST", SavePicturesPath, &ContentEndpoints::savePictures);
    route("POST", CreateTopicPath, &ContentEndpoints::createTopic);
}

// The path is normalised because answer() looks faults up by request.path as it arrives. Faults
// for one path queue up and are used in the order they were added.
void ContentEndpoints::faultNext(const QString& path, Fault fault)
{
    m_faults[SandboxServer::normalisePath(path)].push_back(std::move(fault));
}

// Each call uses up at most one fault, so two queued for a path affect the next two calls to it
// and the third is answered normally.
SandboxResponse ContentEndpoints::answer(
    const RecordedRequest& request, SandboxResponse (ContentEndpoints::*call)(const RecordedRequest&))
{
    auto waiting = m_faults.find(request.path);
    // A queue that has been used up stays in the hash as an empty deque, so finding the key is not
    // enough and front() needs the second test.
    if (waiting == m_faults.end() || waiting->empty())
        return (this->*call)(request);
    // Copied, not referenced, because pop_front() destroys the element while the switch below
    // still reads its kind, delay and message.
    const Fault fault = waiting->front();
    waiting->pop_front();
    switch (fault.kind) {
    // The handler runs at once and only its answer is held back, so a delayed save is already
    // visible to other calls during the wait.
    case Fault::Kind::Delay: {
        SandboxResponse late = (this->*call)(request);
        late.delayMs = fault.delayMs;
        return late;
    }
    // The handler is not run, so a silent save leaves the store unchanged, unlike a lost one.
    case Fault::Kind::Silence:
        return SandboxResponse::silent();
    // The store does change here. A client that repeats a lost save of a new post, again with
    // content_id 0, ends up with two posts, for example 5001 and 5002.
    case Fault::Kind::Lost: {
        SandboxResponse done = (this->*call)(request);
        done.lost = true;
        return done;
    }
    case Fault::Kind::HttpError:
        return SandboxResponse::statusOnly(500);
    // Assembled key by key so that the message key can be absent altogether when the fault has no
    // message. The time is read from the clock without advancing it, so later timestamps don't
    // shift.
    case Fault::Kind::Code: {
        Json envelope = Json::object();
        envelope["code"] = 1;
        envelope["data"] = nullptr;
        envelope["exdata"] = nullptr;
        if (!fault.message.isEmpty())
            envelope["message"] = fault.message.toStdString();
        envelope["time"] = m_clock;
        envelope["token"] = nullptr;
        return PlatformDouble::json(envelope);
    }
    case Fault::Kind::Unreadable: {
        // A success whose records lack their keys.
        Json broken = Json::object();
        broken["unexpected"] = true;
        // The outer shape follows the path, an array for the three listing calls and a single
        // object for the rest, so a client gets past the envelope and fails on the record itself.
        // The handler is not run, so a save answered this way has code 0 but stored nothing.
        const bool isList = request.path == ListPath || request.path == TopicsPath || request.path == UsersPath;
        return reply(request, 0, isList ? Json::array({ broken }) : broken, QStringLiteral("success"));
    }
    }
    // Every case above returns, so only a kind outside the enumerators gets here; it is answered
    // as if no fault had been queued.
    return (this->*call)(request);
}

// Zero in id, userId or updatetime means "fill in". A given id is not checked against the stored
// ones, so the caller must pick an unused one. Appending may move the list's storage, which
// invalidates pointers obtained earlier from post().
qint64 ContentEndpoints::addPost(Post post)
{
    if (post.id == 0)
        post.id = m_nextPostId++;
    else
        m_nextPostId = std::max(m_nextPostId, post.id + 1);
    if (post.userId == 0)
        post.userId = m_userId;
    // The increment comes first, so each post stamped here is one tick newer than the last; the
    // first gets 1718000001. A given updatetime does not move the clock.
    if (post.updatetime == 0)
        post.updatetime = ++m_clock;
    m_posts.append(post);
    return post.id;
}

// Adds without looking for an equal topic; createTopic() makes that check before it calls this.
void ContentEndpoints::addTopic(const QString& topic, qint64 numViews)
{
    Topic t;
    t.id = m_nextTopicId++;
    t.topic = topic;
    t.numViews = numViews;
    m_topics.append(t);
}

// Stored as finished JSON, because searchUsers() sends rows out unchanged. Only id, name, avatar
// and intro come from the caller, and my_follow_id is derived, so user 9 gets 70009. The other
// values are the same for every user.
void ContentEndpoints::addUser(qint64 id, const QString& name, const QString& avatarUrl, const QString& intro)
{
    Json u = Json::object();
    u["accum_sell"] = 12;
    u["avatar_url"] = avatarUrl.toStdString();
    u["follow_me_id"] = 0;
    u["id"] = id;
    u["intro"] = intro.toStdString();
    u["is_follow_me"] = false;
    u["is_my_follow"] = true;
    u["my_follow_id"] = id + 70000;
    u["name"] = name.toStdString();
    u["num_contents"] = 8;
    u["num_follows"] = 21;
    u["num_fans"] = 340;
    u["follow_me_updatetime"] = 0;
    u["my_follow_updatetime"] = 1717000000;
    m_users.append(u);
}

// The pointer leads into m_posts and holds only until that list is next changed. An unknown id
// gives null.
const ContentEndpoints::Post* ContentEndpoints::post(qint64 id) const
{
    for (const Post& p : m_posts) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

// Builds the row that list() sends. It carries status, type and the counters, which editingOf()
// leaves out; role_code and keywords appear only outside it.
Json ContentEndpoints::listingOf(const Post& post) const
{
    Json pictures = Json::array();
    // Picture ids are made up from the post id and the position: post 5001 gives 500101, 500102
    // and so on. Up to 100 pictures fit before the ids of post 5002 begin at 500201. They are not
    // stored, so a replaced picture takes over the id of its position.
    qint64 pictureId = post.id * 100;
    for (const Picture& picture : post.pictures) {
        Json p = Json::object();
        p["compressed_img_url"] = picture.compressedUrl.toStdString();
        p["entrance_content_id"] = post.id;
        p["original_content_id"] = post.id;
        p["id"] = ++pictureId;
        p["img_access_id"] = 0;
        p["is_bought"] = false;
        // The text after the last slash, so "a/b/c.jpg" gives "c.jpg"; a URL without a slash is
        // used whole.
        p["name"] = picture.url.section(QLatin1Char('/'), -1).toStdString();
        p["single_img_price"] = picture.singleImgPrice;
        p["url"] = picture.url.toStdString();
        p["size"] = picture.size;
        p["pin_id"] = 0;
        p["is_pinned"] = false;
        p["user_id"] = post.userId;
        pictures.push_back(p);
    }
    Json row = Json::object();
    row["attach_picture"] = pictures;
    row["content"] = post.content.toStdString();
    row["cover_url"] = post.coverUrl.toStdString();
    row["group_img_price"] = post.groupImgPrice;
    row["id"] = post.id;
    row["my_favorite_info"] = Json::object({ { "id", 0 }, { "is_favorited", false } });
    row["my_like_info"] = Json::object({ { "id", 0 }, { "is_liked", false } });
    row["num_likes"] = post.numLikes;
    row["num_favorites"] = post.numFavorites;
    row["num_forwards"] = 0;
    row["num_comments"] = 0;
    row["num_views"] = post.numViews;
    row["num_reads"] = post.numReads;
    row["photo_location_info"] = Json::object(
        { { "city", "杭州市" }, { "country", "中国" }, { "district", "西湖区" }, { "id", post.photoLocationId },
            { "latitude", "30.2592" }, { "location_desc", "西湖景区" }, { "longitude", "120.1302" } });
    row["post_location_info"] = Json::object(
        { { "city", "杭州市" }, { "country", "中国" }, { "district", "西湖区" }, { "id", post.postLocationId } });
    row["single_img_price"] = post.singleImgPrice;
    row["title"] = post.title.toStdString();
    row["updatetime"] = post.updatetime;
    row["user_info"] = Json::object({ { "avatar_url", "" }, { "id", post.userId }, { "name", AuthorName.toStdString() },
        { "my_follow_id", 0 }, { "is_my_follow", false }, { "follow_me_id", 0 }, { "is_follow_me", false } });
    row["status"] = post.status;
    row["type"] = post.type;
    return row;
}

// Builds the record that load() sends. It has no type, status, post_location_id or keywords, yet
// savePost() demands all four, so a client that loads and then saves must get them from somewhere
// else.
Json ContentEndpoints::editingOf(const Post& post)
{
    Json pictures = Json::array();
    for (const Picture& picture : post.pictures) {
        Json p = Json::object();
        p["compressed_img_url"] = picture.compressedUrl.toStdString();
        p["url"] = picture.url.toStdString();
        p["size"] = picture.size;
        pictures.push_back(p);
    }
    Json data = Json::object();
    data["attach_picture"] = pictures;
    data["content"] = post.content.toStdString();
    data["cover_url"] = post.coverUrl.toStdString();
    data["id"] = post.id;
    data["photo_location_desc"] = "西湖景区";
    data["photo_location_id"] = post.photoLocationId;
    data["title"] = post.title.toStdString();
    data["user_id"] = post.userId;
    data["single_img_price"] = post.singleImgPrice;
    data["group_img_price"] = post.groupImgPrice;
    data["role_code"] = post.roleCode;
    return data;
}

SandboxResponse ContentEndpoints::list(const RecordedRequest& request)
{
    if (requireSession && contentSession(request).isEmpty())
        return contentRefuse(QStringLiteral("请先登录"));
    qint64 page = 0;
    qint64 pageSize = 0;
    if (!pagingOk(request, page, pageSize))
        return contentRefuse(QStringLiteral("分页参数错误"));
    // An absent or repeated my_uid is refused too, since nullopt never equals the user's id.
    if (contentIntegerOf(request, QStringLiteral("my_uid")) != m_userId)
        return contentRefuse(QStringLiteral("无权查看"));
    // Anything but a single 1, a missing key included, leaves other users' posts in the listing.
    const bool onlyMine = contentIntegerOf(request, QStringLiteral("only_my_post")) == 1;
    // Both filters are required in effect: contains() on an empty list is false, so leaving out
    // status or content_type gives a success with no rows.
    const QList<qint64> statuses = integersOf(request, QStringLiteral("status"));
    const QList<qint64> types = integersOf(request, QStringLiteral("content_type"));
    const QString field = request.queryValues(QStringLiteral("sort_field")).value(0);
    const QString direction = request.queryValues(QStringLiteral("sort_type")).value(0);
    static const QStringList fields { QStringLiteral("updatetime"), QStringLiteral("group_img_price"),
        QStringLiteral("single_img_price"), QStringLiteral("num_likes"), QStringLiteral("num_favorites") };
    // A missing sort key reads as an empty string, which matches neither list of allowed values,
    // so there is no default order to fall back on.
    if (!fields.contains(field) || (direction != QStringLiteral("asc") && direction != QStringLiteral("desc")))
        return contentRefuse(QStringLiteral("排序参数错误"));
    const QString keywords = request.queryValues(QStringLiteral("keywords")).value(0).trimmed();

    QList<Post> found;
    for (const Post& p : m_posts) {
        if (onlyMine && p.userId != m_userId)
            continue;
        if (!statuses.contains(p.status) || !types.contains(p.type))
            continue;
        // The trimmed keywords are looked for as one piece, ignoring case, in the title or the
        // content; two words must stand together as typed. Blank keywords switch this filter off.
        if (!keywords.isEmpty() && !p.title.contains(keywords, Qt::CaseInsensitive)
            && !p.content.contains(keywords, Qt::CaseInsensitive))
            continue;
        found.append(p);
    }
    // The last return stands for updatetime alone, since other names were refused above. All
    // branches yield qint64, which the lambda's deduced return type requires.
    const auto key = [&field](const Post& p) {
        if (field == QStringLiteral("group_img_price"))
            return p.groupImgPrice;
        if (field == QStringLiteral("single_img_price"))
            return p.singleImgPrice;
        if (field == QStringLiteral("num_likes"))
            return p.numLikes;
        if (field == QStringLiteral("num_favorites"))
            return p.numFavorites;
        return p.updatetime;
    };
    const bool ascending = direction == QStringLiteral("asc");
    std::stable_sort(found.begin(), found.end(), [&](const Post& a, const Post& b) {
        if (key(a) != key(b))
            return ascending ? key(a) < key(b) : key(a) > key(b);
        // Equal keys put the higher id first in both directions: with 5 likes each, 5002 comes
        // before 5001 whether ascending or descending. This gives a fixed order, so a post doesn't
        // move between pages from one request to the next.
        return a.id > b.id;
    });
    Json rows = Json::array();
    // The page is cut after filtering and sorting, and only its posts are turned into JSON.
    for (const Post& p : pageOf(found, page, pageSize))
        rows.push_back(listingOf(p));
    return reply(request, 0, rows, QStringLiteral("success"));
}

SandboxResponse ContentEndpoints::load(const RecordedRequest& request)
{
    if (requireSession && contentSession(request).isEmpty())
        return contentRefuse(QStringLiteral("请先登录"));
    const std::optional<qint64> id = contentIntegerOf(request, QStringLiteral("content_id"));
    // A missing or unparsable content_id ends in the same refusal as an unknown one. Ownership is
    // tested afterwards because it needs the post.
    const Post* p = id ? post(*id) : nullptr;
    if (!p)
        return contentRefuse(QStringLiteral("作品不存在"));
    if (p->userId != m_userId)
        return contentRefuse(QStringLiteral("无权编辑该作品"));
    return reply(request, 0, editingOf(*p), QStringLiteral("success"));
}

// Topics belong to no user, so unlike searchUsers() this doesn't ask for my_uid.
SandboxResponse ContentEndpoints::searchTopics(const RecordedRequest& request)
{
    if (requireSession && contentSession(request).isEmpty())
        return contentRefuse(QStringLiteral("请先登录"));
    qint64 page = 0;
    qint64 pageSize = 0;
    if (!pagingOk(request, page, pageSize))
        return contentRefuse(QStringLiteral("分页参数错误"));
    const QString keywords = request.queryValues(QStringLiteral("keywords")).value(0).trimmed();
    QList<Topic> found;
    for (const Topic& t : m_topics) {
        if (keywords.isEmpty() || t.topic.contains(keywords, Qt::CaseInsensitive))
            found.append(t);
    }
    // The most viewed come first; the stable sort keeps topics with equal views in the order they
    // were added, which keeps paging steady.
    std::stable_sort(
        found.begin(), found.end(), [](const Topic& a, const Topic& b) { return a.numViews > b.numViews; });
    Json rows = Json::array();
    for (const Topic& t : pageOf(found, page, pageSize))
        rows.push_back(
            Json::object({ { "id", t.id }, { "num_views", t.numViews }, { "topic", t.topic.toStdString() } }));
    return reply(request, 0, rows, QStringLiteral("success"));
}

SandboxResponse ContentEndpoints::searchUsers(const RecordedRequest& request)
{
    if (requireSession && contentSession(request).isEmpty())
        return contentRefuse(QStringLiteral("请先登录"));
    qint64 page = 0;
    qint64 pageSize = 0;
    if (!pagingOk(request, page, pageSize))
        return contentRefuse(QStringLiteral("分页参数错误"));
    if (contentIntegerOf(request, QStringLiteral("my_uid")) != m_userId)
        return contentRefuse(QStringLiteral("无权查看"));
    const QString keywords = request.queryValues(QStringLiteral("keywords")).value(0).trimmed();
    QList<Json> found;
    // Matches keep the order in which users were added, as nothing sorts them. Only the name is
    // searched, not the intro, and blank keywords match everyone.
    for (const Json& u : m_users) {
        const QString name = QString::fromStdString(u["name"].get<std::string>());
        if (keywords.isEmpty() || name.contains(keywords, Qt::CaseInsensitive))
            found.append(u);
    }
    Json rows = Json::array();
    for (const Json& u : pageOf(found, page, pageSize))
        rows.push_back(u);
    return reply(request, 0, rows, QStringLiteral("success"));
}

// All checks come before the first write, so a refused save leaves the store as it was. Pictures
// are not part of this body: a new post starts without them and savePictures() adds them under the
// id returned here.
SandboxResponse ContentEndpoints::savePost(const RecordedRequest& request)
{
    if (requireSession && contentSession(request).isEmpty())
        return contentRefuse(QStringLiteral("请先登录"));
    const Json body = contentBodyOf(request);
    static const char* integers[] = { "content_id", "type", "user_id", "photo_location_id", "post_location_id",
        "status", "single_img_price", "group_img_price", "role_code" };
    static const char* texts[] = { "title", "content", "cover_url", "keywords" };
    if (!body.is_object())
        return contentRefuse(QStringLiteral("参数错误"));
    // The refusal names the first key that fails. Integers are checked before texts, so a body
    // lacking both type and title is told about type.
    for (const char* key : integers) {
        if (!contentIsInteger(body, key))
            return contentRefuse(QStringLiteral("参数错误: ") + QString::fromLatin1(key));
    }
    for (const char* key : texts) {
        if (!isText(body, key))
            return contentRefuse(QStringLiteral("参数错误: ") + QString::fromLatin1(key));
    }
    if (body["user_id"].get<qint64>() != m_userId)
        return contentRefuse(QStringLiteral("用户不符"));
    const qint64 id = body["content_id"].get<qint64>();
    // Points into m_posts so that the assignments below change the stored post itself. Nothing may
    // be appended to the list between setting it and the last use.
    Post* target = nullptr;
    if (id != 0) {
        for (Post& p : m_posts) {
            if (p.id == id)
                target = &p;
        }
        if (!target)
            return contentRefuse(QStringLiteral("作品不存在"));
        if (target->userId != m_userId)
            return contentRefuse(QStringLiteral("无权编辑该作品"));
    } else {
        Post fresh;
        fresh.userId = m_userId;
        const qint64 newId = addPost(fresh);
        // Taken after addPost() has appended, since the append may move the storage. The new post
        // is the last element, which the assertion confirms by its id.
        target = &m_posts.last();
        Q_ASSERT(target->id == newId);
    }
    // From here a new and an existing post are treated alike. Id, owner, pictures and counters
    // keep their values; every other field is overwritten from the body.
    target->type = body["type"].get<qint64>();
    target->title = textOf(body, "title");
    target->content = textOf(body, "content");
    target->coverUrl = textOf(body, "cover_url");
    target->photoLocationId = body["photo_location_id"].get<qint64>();
    target->postLocationId = body["post_location_id"].get<qint64>();
    target->status = body["status"].get<qint64>();
    target->singleImgPrice = body["single_img_price"].get<qint64>();
    target->groupImgPrice = body["group_img_price"].get<qint64>();
    target->roleCode = body["role_code"].get<qint64>();
    target->keywords = textOf(body, "keywords");
    // Moves an edited post to the top of a newest-first listing. A new post was already stamped by
    // addPost(), so it takes two ticks: 1718000001 at first, then 1718000002.
    target->updatetime = ++m_clock;
    // The data is the bare id, not an object. For a new post this is how the client learns which
    // id it was given.
    return reply(request, 0, target->id, QStringLiteral("success"));
}

// Gathers the whole list first and replaces the post's pictures in one assignment at the end, so
// one bad entry refuses the call without storing the ones before it.
SandboxResponse ContentEndpoints::savePictures(const RecordedRequest& request)
{
    if (requireSession && contentSession(request).isEmpty())
        return contentRefuse(QStringLiteral("请先登录"));
    const Json body = contentBodyOf(request);
    if (!body.is_object() || !contentIsInteger(body, "user_id") || !body.contains("img_data")
        || !body["img_data"].is_array())
        return contentRefuse(QStringLiteral("参数错误"));
    if (body["user_id"].get<qint64>() != m_userId)
        return contentRefuse(QStringLiteral("用户不符"));
    QList<Picture> pictures;
    qint64 postId = 0;
    for (const Json& entry : body["img_data"]) {
        // originalContentId must be present as an integer but is not used further; the post is
        // chosen by entranceContentId.
        if (!entry.is_object() || !isText(entry, "originalImageUrl") || !isText(entry, "compressedImageUrl")
            || !contentIsInteger(entry, "originalImageSize") || !contentIsInteger(entry, "entranceContentId")
            || !contentIsInteger(entry, "originalContentId") || !contentIsInteger(entry, "singleImgPrice"))
            return contentRefuse(QStringLiteral("图片参数错误"));
        const qint64 entrance = entry["entranceContentId"].get<qint64>();
        // While postId is 0 no post has been settled yet. Entries for 5001 and then 5002 are
        // refused at the second one.
        if (postId != 0 && entrance != postId)
            return contentRefuse(QStringLiteral("图片不属于同一作品"));
        postId = entrance;
        Picture picture;
        picture.url = textOf(entry, "originalImageUrl");
        picture.compressedUrl = textOf(entry, "compressedImageUrl");
        picture.size = entry["originalImageSize"].get<qint64>();
        picture.singleImgPrice = entry["singleImgPrice"].get<qint64>();
        pictures.append(picture);
    }
    // An empty array names no post, so it succeeds without changing anything, and pictures saved
    // earlier stay.
    if (pictures.isEmpty())
        return reply(request, 0, nullptr, QStringLiteral("success"));
    for (Post& p : m_posts) {
        if (p.id != postId)
            continue;
        if (p.userId != m_userId)
            return contentRefuse(QStringLiteral("无权编辑该作品"));
        // updatetime is left alone, so saving pictures does not change a post's place when sorting
        // by time.
        p.pictures = pictures;
        return reply(request, 0, nullptr, QStringLiteral("success"));
    }
    return contentRefuse(QStringLiteral("作品不存在"));
}

SandboxResponse ContentEndpoints::createTopic(const RecordedRequest& request)
{
    if (requireSession && contentSession(request).isEmpty())
        return contentRefuse(QStringLiteral("请先登录"));
    const Json body = contentBodyOf(request);
    if (!body.is_object() || !isText(body, "topic"))
        return contentRefuse(QStringLiteral("参数错误"));
    // Trimmed before both the empty check and the comparison, so " lake " counts as a duplicate of
    // "lake" and the stored text has no outer blanks.
    const QString topic = textOf(body, "topic").trimmed();
    if (topic.isEmpty())
        return contentRefuse(QStringLiteral("话题不能为空"));
    for (const Topic& t : m_topics) {
        // This comparison respects case while searchTopics() ignores it: "Lake" and "lake" can
        // both exist, and a search for either finds both.
        if (t.topic == topic)
            return contentRefuse(QStringLiteral("话题已存在"));
    }
    // The new topic starts with 0 views, so searches list it behind those with more. The answer
    // carries no id; a client finds it by searching.
    addTopic(topic);
    return reply(request, 0, nullptr, QStringLiteral("success"));
}
