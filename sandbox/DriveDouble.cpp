/*
 * Serves a cloud drive's HTTP interface from memory: each access token owns an account, and an
 * account is a map from full path to node. Every request goes through dispatch, which checks the
 * token, records the request, applies any configured refusal or redirect and then picks a handler
 * by HTTP method, path and "method" parameter. The handlers work on the same maps as the direct
 * calls such as putFile, so either side sees the other's changes at once. An upload takes three
 * steps that share an entry in m_uploads: precreate opens it, uploadPart fills it, and createFile
 * checks it, turns it into a node and drops it.
 */
#include "DriveDouble.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>

using Json = nlohmann::ordered_json;

namespace {
const QString Root = QStringLiteral("/");

bool isPicture(const QString& name)
{
    static const QStringList extensions { QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("webp"), QStringLiteral("heic") };
    // Takes the text after the last dot, in lower case, so "/a/b.PNG" is a picture. A full path
    // without a dot comes back whole, slash included, and matches nothing.
    return extensions.contains(name.section(QLatin1Char('.'), -1).toLower());
}

QString queryValue(const RecordedRequest& request, const QString& key)
{
    const QStringList values = request.queryValues(key);
    // The first value wins when a key is repeated. A missing key and an empty value look the same
    // to callers.
    return values.isEmpty() ? QString() : values.first();
}
} // namespace

DriveDouble::DriveDouble(QObject* parent)
    : QObject(parent)
{
    m_server.setFallback([this](const RecordedRequest& request) {
        // The request is carried out before its response is marked lost, so a lost "create" has
        // still made its file: the caller sees no answer but the drive has changed.
        SandboxResponse response = dispatch(request);
        if (!m_lostMethod.isEmpty() && queryValue(request, QStringLiteral("method")) == m_lostMethod)
            response.lost = true;
        if (!m_delayedMethod.isEmpty() && queryValue(request, QStringLiteral("method")) == m_delayedMethod)
            response.delayMs = std::max(response.delayMs, m_methodDelayMs);
        return response;
    });
}

bool DriveDouble::start(quint16 port, QString* error) { return m_server.start(port, error); }

void DriveDouble::addAccount(const QString& accessToken, int vipType)
{
    // Adding a token that already exists replaces its account with an empty one. The root node
    // must be in place before makeFolder runs, because makeFolderIn climbs from parent to parent
    // until it meets a node that exists.
    Account account;
    account.vipType = vipType;
    Node root;
    root.fsId = m_nextId++;
    root.path = Root;
    root.isdir = true;
    account.nodes.insert(Root, root);
    m_accounts.insert(accessToken, account);
    makeFolder(accessToken, QStringLiteral("/apps"));
}

void DriveDouble::setVipType(const QString& accessToken, int vipType)
{
    // Without the check, operator[] would create an account that has no root node.
    if (m_accounts.contains(accessToken))
        m_accounts[accessToken].vipType = vipType;
}

QString DriveDouble::normalise(const QString& path)
{
    QString p = path;
    // Stops at one character so that "/" survives: "/a//" becomes "/a". Lookups depend on this
    // form, since the node maps are keyed by it.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString DriveDouble::parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b" gives "/a". For "/a" the slash is at 0, and for a name without a slash it is -1; both
    // give the root.
    return slash <= 0 ? Root : path.left(slash);
}

// "/a/b" gives "b", and the root gives an empty name.
QString DriveDouble::nameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

bool DriveDouble::makeFolderIn(Account& account, const QString& rawPath)
{
    const QString path = normalise(rawPath);
    // Refuses relative and empty paths, which could never lead up to the root by their own text.
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    // An existing folder counts as success and is left alone. An existing file is a failure, which
    // also stops a folder from being made beneath it.
    if (account.nodes.contains(path))
        return account.nodes.value(path).isdir;
    // Parents come first: for "/a/b/c" with only the root present, "/a" is made, then "/a/b", then
    // "/a/b/c". The climb ends at the nearest existing node before anything is inserted, so a
    // failure leaves no half-made chain.
    if (!makeFolderIn(account, parentOf(path)))
        return false;
    Node folder;
    folder.fsId = m_nextId++;
    folder.path = path;
    folder.isdir = true;
    folder.ctime = folder.mtime = QDateTime::currentSecsSinceEpoch();
    account.nodes.insert(path, folder);
    return true;
}

bool DriveDouble::makeFolder(const QString& accessToken, const QString& path)
{
    if (!m_accounts.contains(accessToken))
        return false;
    return makeFolderIn(m_accounts[accessToken], path);
}

bool DriveDouble::putFile(const QString& accessToken, const QString& rawPath, const QByteArray& content, qint64 ctime)
{
    if (!m_accounts.contains(accessToken))
        return false;
    Account& account = m_accounts[accessToken];
    const QString path = normalise(rawPath);
    // Missing parent folders are made on the way; the call fails when one of the parents is a
    // file.
    if (!makeFolderIn(account, parentOf(path)))
        return false;
    Node file;
    file.fsId = m_nextId++;
    file.path = path;
    file.content = content;
    file.ctime = file.mtime = ctime > 0 ? ctime : QDateTime::currentSecsSinceEpoch();
    // Writing to a path in use replaces the node there, and the new one has a new fs id, so an id
    // noted earlier no longer finds it.
    account.nodes.insert(path, file);
    return true;
}

std::optional<DriveDouble::Node> DriveDouble::node(const QString& accessToken, const QString& path) const
{
    const auto account = m_accounts.constFind(accessToken);
    if (account == m_accounts.constEnd())
        return std::nullopt;
    const auto it = account->nodes.constFind(normalise(path));
    if (it == account->nodes.constEnd())
        return std::nullopt;
    // Hands out a copy, so the caller keeps a snapshot that later changes to the drive do not
    // touch.
    return *it;
}

QStringList DriveDouble::children(const QString& accessToken, const QString& rawPath) const
{
    QStringList names;
    const auto account = m_accounts.constFind(accessToken);
    if (account == m_accounts.constEnd())
        return names;
    const QString path = normalise(rawPath);
    for (const Node& n : account->nodes) {
        // The root has to be left out by name: parentOf gives the root for the root itself, so it
        // would be listed as its own child with an empty name.
        if (n.path != Root && parentOf(n.path) == path)
            names.append(nameOf(n.path));
    }
    names.sort();
    return names;
}

QStringList DriveDouble::paths(const QString& accessToken) const
{
    const auto account = m_accounts.constFind(accessToken);
    // Folders and the root are among the keys, not just files.
    return account == m_accounts.constEnd() ? QStringList() : QStringList(account->nodes.keys());
}

QList<RecordedRequest> DriveDouble::acceptedWith(const QString& method) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest& r : m_accepted) {
        // Accepted means that the token was known. A request that was then refused, redirected or
        // answered with an error is still found here.
        if (queryValue(r, QStringLiteral("method")) == method)
            out.append(r);
    }
    return out;
}

void DriveDouble::clearRecords()
{
    // Only the records go. Accounts, open uploads and the configured refusals, delays and
    // redirects stay as they are.
    m_arrivals.clear();
    m_maxInFlight = 0;
    m_accepted.clear();
    m_rejected.clear();
    m_server.clearRequests();
}

QList<QPair<QString, QString>> DriveDouble::decodeForm(const QByteArray& body)
{
    QList<QPair<QString, QString>> fields;
    if (body.isEmpty())
        return fields;
    auto decode = [](QByteArray part) {
        // Plus signs must be turned into spaces before percent decoding, or an encoded plus would
        // be lost too: "a+b%2Bc" has to become "a b+c".
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    for (const QByteArray& part : body.split('&')) {
        // Only the first equals sign separates, so "a=b=c" is the key "a" with the value "b=c". A
        // part without one is a key with an empty value.
        const qsizetype eq = part.indexOf('=');
        fields.append({ decode(eq < 0 ? part : part.left(eq)), decode(eq < 0 ? QByteArray() : part.mid(eq + 1)) });
    }
    return fields;
}

QString DriveDouble::formValue(const QByteArray& body, const QString& name)
{
    for (const auto& [key, value] : decodeForm(body)) {
        // The first field of that name wins, and an absent field reads as empty.
        if (key == name)
            return value;
    }
    return {};
}

SandboxResponse DriveDouble::failure(qint64 number, const QString& message)
{
    Json body = Json::object();
    body["errno"] = number;
    body["errmsg"] = message.toStdString();
    body["request_id"] = QRandomGenerator::global()->generate();
    return SandboxResponse::json(QByteArray::fromStdString(body.dump()));
}

SandboxResponse DriveDouble::ok(Json body)
{
    Json out = Json::object();
    out["errno"] = 0;
    // Copied after errno is set, so errno stands first in the ordered output and an errno inside
    // the given body would replace the 0.
    for (auto& [key, value] : body.items())
        out[key] = value;
    out["request_id"] = QRandomGenerator::global()->generate();
    return SandboxResponse::json(QByteArray::fromStdString(out.dump()));
}

const DriveDouble::Node* DriveDouble::byId(const Account& account, qint64 fsId) const
{
    // Nodes are keyed by path, so finding an id means a walk through the account. The pointer
    // leads into the account's map and must not be kept across a change to it.
    for (const Node& n : account.nodes) {
        if (n.fsId == fsId)
            return &n;
    }
    return nullptr;
}

Json DriveDouble::entryOf(const Node& n, bool withThumbs) const
{
    Json e = Json::object();
    e["fs_id"] = n.fsId;
    e["path"] = n.path.toStdString();
    e["server_filename"] = nameOf(n.path).toStdString();
    e["isdir"] = n.isdir ? 1 : 0;
    // Folders report size 0 and an empty digest. For files both are worked out from the content at
    // each call, so they cannot drift from it.
    e["size"] = n.isdir ? 0 : n.content.size();
    e["md5"]
        = n.isdir ? std::string() : QCryptographicHash::hash(n.content, QCryptographicHash::Md5).toHex().toStdString();
    e["category"] = n.isdir ? 6 : (isPicture(n.path) ? 3 : 6);
    e["server_ctime"] = n.ctime;
    e["server_mtime"] = n.mtime;
    e["local_ctime"] = n.ctime;
    e["local_mtime"] = n.mtime;
    if (withThumbs) {
        // No slash is added between the two parts, so the base URL has to end in one. The node's
        // id, not its path, identifies the picture, and the four links differ only in the size
        // parameter.
        const std::string thumb = baseUrl().toString().toStdString() + "thumbnail/" + std::to_string(n.fsId);
        Json thumbs = Json::object();
        thumbs["icon"] = thumb + "?size=c60_u60";
        thumbs["url1"] = thumb + "?size=c140_u90";
        thumbs["url2"] = thumb + "?size=c360_u270";
        thumbs["url3"] = thumb + "?size=c850_u580";
        e["thumbs"] = thumbs;
    }
    return e;
}

SandboxResponse DriveDouble::dispatch(const RecordedRequest& request)
{
    const QString token = queryValue(request, QStringLiteral("access_token"));
    // A missing token and an unknown one get the same answer. Such a request goes into the
    // rejected record alone, and no account is touched.
    if (token.isEmpty() || !m_accounts.contains(token)) {
        m_rejected.append(request);
        return failure(-6, QStringLiteral("access token invalid or no longer valid"));
    }
    m_accepted.append(request);
    Account& account = m_accounts[token];
    const QString method = queryValue(request, QStringLiteral("method"));
    // Comes after the recording and before any handler: the refused request shows up in
    // acceptedWith but changes nothing on the drive.
    if (!m_refusedMethod.isEmpty() && method == m_refusedMethod)
        return failure(31299, QStringLiteral("the drive refused the request"));
    if (!m_redirectPath.isEmpty() && request.path == m_redirectPath) {
        // The leading slash is dropped so that the path resolves beneath the base URL. The raw
        // query goes along, token included, because the second request must pass the token check
        // again. Its path carries the prefix and so no longer equals m_redirectPath, which ends
        // the redirecting.
        QUrl target = baseUrl().resolved(QUrl(MovedPrefix.mid(1) + request.path));
        target.setQuery(QString::fromLatin1(request.rawQuery), QUrl::StrictMode);
        SandboxResponse moved = SandboxResponse::statusOnly(m_redirectStatus);
        moved.headers.append({ "Location", target.toEncoded() });
        return moved;
    }
    // Strips the prefix but keeps the slash after it, so a redirected request reaches the same
    // handlers as a direct one.
    const QString path
        = request.path.startsWith(MovedPrefix + QLatin1Char('/')) ? request.path.mid(MovedPrefix.size()) : request.path;
    if (request.method == "GET" && path == QStringLiteral("/rest/2.0/xpan/nas") && method == QStringLiteral("uinfo")) {
        Json body = Json::object();
        body["baidu_name"] = "sandbox";
        body["netdisk_name"] = "sandbox";
        body["uk"] = 1000 + account.vipType;
        body["vip_type"] = account.vipType;
        return ok(body);
    }
    if (request.method == "GET" && path == QStringLiteral("/rest/2.0/xpan/file")) {
        if (method == QStringLiteral("imagelist"))
            return imageList(account, request);
        if (method == QStringLiteral("list"))
            return list(account, request);
    }
    if (request.method == "POST" && path == QStringLiteral("/rest/2.0/xpan/file")) {
        if (method == QStringLiteral("precreate"))
            return precreate(account, request);
        if (method == QStringLiteral("create"))
            return formValue(request.body, QStringLiteral("isdir")) == QStringLiteral("0")
                ? createFile(account, request)
                : create(account, request);
        if (method == QStringLiteral("filemanager"))
            return fileManager(account, request);
    }
    if (request.method == "GET" && path == QStringLiteral("/rest/2.0/xpan/multimedia")
        && method == QStringLiteral("filemetas"))
        return fileMetas(account, request);
    if (request.method == "POST" && path == UploadPath && method == QStringLiteral("upload"))
        return uploadPart(account, request);
    if (request.method == "GET" && path == DownloadPath)
        return download(account, request);
    return failure(2, QStringLiteral("unknown request"));
}

SandboxResponse DriveDouble::imageList(Account& account, const RecordedRequest& request)
{
    const QString parent = normalise(queryValue(request, QStringLiteral("parent_path")));
    const bool recursive = queryValue(request, QStringLiteral("recursion")) == QStringLiteral("1");
    // Pages of "num" entries (at most ImageListPageMax), "page" counted from 1.
    bool numOk = false;
    int num = queryValue(request, QStringLiteral("num")).toInt(&numOk);
    // A count out of range falls back to the maximum and is not clamped to the nearest bound. Zero
    // is accepted and gives an empty page.
    if (!numOk || num < 0 || num > ImageListPageMax)
        num = ImageListPageMax;
    bool pageOk = false;
    int page = queryValue(request, QStringLiteral("page")).toInt(&pageOk);
    if (!pageOk || page < 1)
        page = 1;
    if (!account.nodes.contains(parent) || !account.nodes.value(parent).isdir)
        return failure(-9, QStringLiteral("file does not exist"));
    Json info = Json::array();
    // The root already ends in a slash; adding another would give "//", which no ordinary path
    // starts with.
    const QString prefix = parent == Root ? Root : parent + QLatin1Char('/');
    // Widened before multiplying so that a large page number cannot overflow an int. Page 3 with
    // 100 per page skips 200.
    const qint64 skip = qint64(page - 1) * num;
    qint64 seen = 0;
    for (const Node& n : account.nodes) {
        if (n.isdir || !n.path.startsWith(prefix) || !isPicture(n.path))
            continue;
        if (!recursive && parentOf(n.path) != parent)
            continue;
        // Checked before the skip count is advanced, so the walk ends as soon as the page is full.
        // With five pictures and two per page, page 2 passes over the first two, takes the next
        // two and stops at the fifth.
        if (static_cast<int>(info.size()) >= num)
            break;
        // Only entries that passed the filters above are counted, so folders and other files do
        // not shift the pages.
        if (seen++ < skip)
            continue;
        info.push_back(entryOf(n, true));
    }
    Json body = Json::object();
    body["info"] = info;
    return ok(body);
}

SandboxResponse DriveDouble::list(Account& account, const RecordedRequest& request)
{
    const QString dir = normalise(queryValue(request, QStringLiteral("dir")));
    if (!account.nodes.contains(dir) || !account.nodes.value(dir).isdir)
        return failure(-9, QStringLiteral("file does not exist"));
    bool limitOk = false;
    int limit = queryValue(request, QStringLiteral("limit")).toInt(&limitOk);
    // A limit outside 1 to 10000 is replaced by 1000, not cut to the nearest bound.
    if (!limitOk || limit <= 0 || limit > 10000)
        limit = 1000;
    // Pages as the drive pages them: "start" entries are skipped first.
    bool startOk = false;
    qsizetype start = queryValue(request, QStringLiteral("start")).toLongLong(&startOk);
    if (!startOk || start < 0)
        start = 0;
    Json entries = Json::array();
    // Pointers spare copying the file contents. They hold because nothing in this method changes
    // the account's nodes.
    QList<const Node*> inside;
    for (const Node& n : account.nodes) {
        if (n.path != Root && parentOf(n.path) == dir)
            inside.append(&n);
    }
    // Sorting by name before cutting out the page keeps successive "start" values consistent while
    // the folder is unchanged.
    std::sort(
        inside.begin(), inside.end(), [](const Node* a, const Node* b) { return nameOf(a->path) < nameOf(b->path); });
    // A start beyond the last entry gives an empty list with errno 0, which tells a paging caller
    // that it has reached the end.
    for (qsizetype i = start; i < inside.size(); ++i) {
        if (static_cast<int>(entries.size()) >= limit)
            break;
        entries.push_back(entryOf(*inside.at(i), false));
    }
    Json body = Json::object();
    body["list"] = entries;
    return ok(body);
}

SandboxResponse DriveDouble::create(Account& account, const RecordedRequest& request)
{
    const QString path = normalise(formValue(request.body, QStringLiteral("path")));
    if (formValue(request.body, QStringLiteral("isdir")) != QStringLiteral("1"))
        return failure(2, QStringLiteral("only folders are made this way"));
    if (!path.startsWith(QLatin1Char('/')) || path == Root)
        return failure(2, QStringLiteral("invalid path"));
    // With rtype 0 nothing is renamed: an existing name is a failure.
    if (account.nodes.contains(path))
        return failure(-8, QStringLiteral("file or folder already exists"));
    // Missing parents are made as well. The path is already known to be absolute and unused, so
    // this fails only when something above it is a file.
    if (!makeFolderIn(account, path))
        return failure(2, QStringLiteral("invalid path"));
    const Node& made = account.nodes[path];
    Json body = Json::object();
    body["fs_id"] = made.fsId;
    body["path"] = made.path.toStdString();
    body["isdir"] = 1;
    body["ctime"] = made.ctime;
    body["mtime"] = made.mtime;
    return ok(body);
}

// Moves are carried out one at a time in list order, so a later item sees the result of the
// earlier ones. An item that cannot be moved gets its own errno and the rest go on; moves already
// made are not undone.
SandboxResponse DriveDouble::fileManager(Account& account, const RecordedRequest& request)
{
    if (queryValue(request, QStringLiteral("opera")) != QStringLiteral("move"))
        return failure(2, QStringLiteral("only moves are served"));
    Json items;
    try {
        items = Json::parse(formValue(request.body, QStringLiteral("filelist")).toStdString());
    } catch (const std::exception&) {
        return failure(2, QStringLiteral("filelist is not JSON"));
    }
    if (!items.is_array() || items.empty())
        return failure(2, QStringLiteral("filelist is not a list"));
    const bool newCopy = formValue(request.body, QStringLiteral("ondup")) == QStringLiteral("newcopy");
    Json info = Json::array();
    bool allDone = true;
    for (const Json& item : items) {
        if (!item.is_object() || !item.contains("path") || !item.contains("dest") || !item["path"].is_string()
            || !item["dest"].is_string())
            return failure(2, QStringLiteral("a move lacks path or dest"));
        const QString from = normalise(QString::fromStdString(item["path"].get<std::string>()));
        const QString dest = normalise(QString::fromStdString(item["dest"].get<std::string>()));
        // Without a "newname" text the node keeps its present name.
        QString name = item.contains("newname") && item["newname"].is_string()
            ? QString::fromStdString(item["newname"].get<std::string>())
            : nameOf(from);
        Json outcome = Json::object();
        outcome["path"] = from.toStdString();
        // makeFolderIn stands last so that the destination is created only when the other
        // conditions hold. A missing destination is therefore no error, while one that is a file
        // is.
        if (!account.nodes.contains(from) || from == Root || name.isEmpty() || name.contains(QLatin1Char('/'))
            || !makeFolderIn(account, dest)) {
            outcome["errno"] = -9;
            info.push_back(outcome);
            allDone = false;
            continue;
        }
        // For the root an empty text is used, so the target becomes "/name" and not "//name".
        QString target = (dest == Root ? QString() : dest) + QLatin1Char('/') + name;
        // Moving a node to the place it already has is no clash; it is taken out and put back
        // under the same path.
        if (account.nodes.contains(target) && target != from) {
            if (!newCopy) {
                outcome["errno"] = -8;
                info.push_back(outcome);
                allDone = false;
                continue;
            }
            // Both files stay: the moved one takes a new name.
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            // The number goes before the extension: "a.txt" becomes "a(1).txt", then "a(2).txt" if
            // that is taken. A dot at the very start is not an extension, so ".conf" becomes
            // ".conf(1)".
            const QString stem = dot > 0 ? name.left(dot) : name;
            const QString extension = dot > 0 ? name.mid(dot) : QString();
            for (int i = 1; account.nodes.contains(target); ++i)
                target = (dest == Root ? QString() : dest) + QLatin1Char('/') + stem + QStringLiteral("(%1)").arg(i)
                    + extension;
        }
        // The node and everything below it.
        QList<Node> moved;
        const QString prefix = from + QLatin1Char('/');
        // The path is also the map key, so nodes are taken out here and inserted after the loop;
        // inserting during the walk could disturb it.
        for (auto it = account.nodes.begin(); it != account.nodes.end();) {
            if (it.key() == from || it.key().startsWith(prefix)) {
                Node n = it.value();
                // Replaces the leading part and keeps the rest. Moving "/a" to "/b/a" turns "/a/x"
                // into "/b/a" plus "/x". The fs id travels with the node, so lookups by id still
                // find it.
                n.path = target + n.path.mid(from.size());
                moved.append(n);
                it = account.nodes.erase(it);
            } else {
                ++it;
            }
        }
        for (const Node& n : moved)
            account.nodes.insert(n.path, n);
        outcome["errno"] = 0;
        info.push_back(outcome);
    }
    // One failed item is enough for an overall errno of 12. The body is built here because
    // failure() has no room for the list that says which items went wrong.
    if (!allDone) {
        Json body = Json::object();
        body["errno"] = 12;
        body["errmsg"] = "some moves failed";
        body["info"] = info;
        return SandboxResponse::json(QByteArray::fromStdString(body.dump()));
    }
    Json body = Json::object();
    body["info"] = info;
    body["taskid"] = 0;
    return ok(body);
}

SandboxResponse DriveDouble::fileMetas(Account& account, const RecordedRequest& request)
{
    Json ids;
    try {
        ids = Json::parse(queryValue(request, QStringLiteral("fsids")).toStdString());
    } catch (const std::exception&) {
        return failure(2, QStringLiteral("fsids is not JSON"));
    }
    // The whole request is refused when the list is empty or longer than 100, before any id is
    // looked up.
    if (!ids.is_array() || ids.empty() || ids.size() > 100)
        return failure(2, QStringLiteral("fsids must hold 1 to 100 ids"));
    const bool withLink = queryValue(request, QStringLiteral("dlink")) == QStringLiteral("1");
    Json found = Json::array();
    for (const Json& id : ids) {
        if (!id.is_number_integer())
            return failure(2, QStringLiteral("fsids must hold integers"));
        const Node* n = byId(account, id.get<qint64>());
        // An unknown id is passed over without an error, so the answer can be shorter than the
        // question. Callers must match entries by fs_id and not by position.
        if (!n)
            continue;
        Json item = entryOf(*n, false);
        item["filename"] = nameOf(n->path).toStdString();
        if (withLink && !n->isdir) {
            QByteArray sign(8, Qt::Uninitialized);
            // Two 32-bit words fill the 8 bytes, which become 16 hex digits in the link.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(sign.data()), 2);
            // The link carries no access token. Whoever follows it has to add one, since dispatch
            // turns away a request without it.
            item["dlink"] = baseUrl().toString().toStdString() + DownloadPath.mid(1).toStdString()
                + "?fsid=" + std::to_string(n->fsId) + "&sign=" + sign.toHex().toStdString();
        }
        found.push_back(item);
    }
    Json body = Json::object();
    body["list"] = found;
    return ok(body);
}

SandboxResponse DriveDouble::download(Account& account, const RecordedRequest& request)
{
    bool idOk = false;
    const qint64 id = queryValue(request, QStringLiteral("fsid")).toLongLong(&idOk);
    const Node* n = idOk ? byId(account, id) : nullptr;
    // Unlike the other failures this one is an HTML page with status 404, not JSON with an errno.
    // An unreadable id, an unknown id and a folder all end here, as does any download in NotFound
    // mode.
    if (!n || n->isdir || m_downloadMode == DownloadMode::NotFound)
        return SandboxResponse::bytes(QByteArrayLiteral("<html>not found</html>"), "text/html", 404);
    SandboxResponse response = SandboxResponse::bytes(n->content, "application/octet-stream");
    if (m_downloadMode == DownloadMode::WithoutLength)
        response.withoutLength = true;
    if (m_downloadMode == DownloadMode::CutShort) {
        // Half the content, rounded down: 4 of 9 bytes.
        response.stallAfter = n->content.size() / 2;
        response.closeAfterStall = true;
    }
    return response;
}

namespace {
QString md5Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The drive takes "apps/…" and "/apps/…" alike.
QString absolute(const QString& path) { return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path; }

// Reads a JSON array of texts. A line break stands for "not valid", as no hex digest contains one:
// input that is no array gives a list of just that, and an item that is no text gives it in its
// own place. Precreate looks for the mark, while createFile fails on it when comparing digests.
QStringList textList(const QString& json)
{
    QStringList out;
    try {
        const Json list = Json::parse(json.toStdString());
        if (!list.is_array())
            return { QStringLiteral("\n") };
        for (const Json& item : list)
            out.append(item.is_string() ? QString::fromStdString(item.get<std::string>()) : QStringLiteral("\n"));
    } catch (const std::exception&) {
        return { QStringLiteral("\n") };
    }
    return out;
}

// The one file field of a multipart form body.
std::optional<QByteArray> multipartFile(const RecordedRequest& request)
{
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return std::nullopt;
    // An unquoted boundary runs to the end of the header, so it must be the last parameter. For a
    // quoted one the text between the quotes is taken: in "abc" the closing quote is at 4, which
    // gives a length of 3.
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    const QByteArray delimiter = "--" + boundary;
    const qsizetype start = request.body.indexOf(delimiter);
    if (start < 0)
        return std::nullopt;
    const qsizetype headersEnd = request.body.indexOf("\r\n\r\n", start);
    if (headersEnd < 0)
        return std::nullopt;
    const QByteArray headers = request.body.mid(start, headersEnd - start);
    // Only the first part of the form is looked at, so the file field has to come first.
    if (!headers.contains("name=\"file\""))
        return std::nullopt;
    const qsizetype contentStart = headersEnd + 4;
    const qsizetype end = request.body.indexOf("\r\n" + delimiter, contentStart);
    // The line break before the closing delimiter belongs to the delimiter. Searching for both
    // together keeps it out of the content, while line breaks within the file stay.
    if (end < 0)
        return std::nullopt;
    return request.body.mid(contentStart, end - contentStart);
}
} // namespace

// Opens an upload without touching the account: no node or folder appears until createFile
// succeeds. The path, size and number of blocks noted here are what the later steps are held to.
SandboxResponse DriveDouble::precreate(Account&, const RecordedRequest& request)
{
    Upload upload;
    upload.path = normalise(absolute(formValue(request.body, QStringLiteral("path"))));
    bool sizeOk = false;
    upload.size = formValue(request.body, QStringLiteral("size")).toLongLong(&sizeOk);
    upload.blockList = textList(formValue(request.body, QStringLiteral("block_list")));
    // A size of 0 is allowed. An unreadable size, a bad block list or the root as target is
    // refused before an upload is stored.
    if (!sizeOk || upload.size < 0 || upload.blockList.contains(QStringLiteral("\n")) || upload.path == Root)
        return failure(2, QStringLiteral("invalid precreate"));
    // The counter is shared with the fs ids, so no two uploads get the same id.
    const QString id = QStringLiteral("N1-%1").arg(m_nextId++);
    Json needed = Json::array();
    // Every block is asked for, whatever its digest: three digests give [0,1,2].
    for (int i = 0; i < upload.blockList.size(); ++i)
        needed.push_back(i);
    m_uploads.insert(id, upload);
    Json body = Json::object();
    body["path"] = upload.path.toStdString();
    body["uploadid"] = id.toStdString();
    body["return_type"] = 1;
    body["block_list"] = needed;
    return ok(body);
}

SandboxResponse DriveDouble::uploadPart(Account&, const RecordedRequest& request)
{
    // Refusals of this call use error_code and error_msg where the other calls use errno and
    // errmsg, so a client has to look for both forms.
    auto refuse = [](int code, const QString& message) {
        Json body = Json::object();
        body["error_code"] = code;
        body["error_msg"] = message.toStdString();
        return SandboxResponse::json(QByteArray::fromStdString(body.dump()));
    };
    const QString id = queryValue(request, QStringLiteral("uploadid"));
    bool seqOk = false;
    const int seq = queryValue(request, QStringLiteral("partseq")).toInt(&seqOk);
    if (!m_uploads.contains(id) || !seqOk || seq < 0)
        return refuse(31299, QStringLiteral("unknown upload or part"));
    Upload& upload = m_uploads[id];
    // The path arrives encoded twice: the query's decoding leaves one layer.
    const QString path = normalise(absolute(
        QString::fromUtf8(QByteArray::fromPercentEncoding(queryValue(request, QStringLiteral("path")).toUtf8()))));
    if (path != upload.path)
        return refuse(31299, QStringLiteral("the part's path is not the upload's"));
    // Noted before the checks that follow, so a part refused by them is in the record too. The
    // second value is how many parts of this upload had been answered when this one came in.
    m_arrivals.append(PartArrival { seq, upload.answered });
    if (upload.inFlight >= MaxPartsInFlight)
        return refuse(31299, QStringLiteral("too many parts in flight"));
    const std::optional<QByteArray> content = multipartFile(request);
    if (!content)
        return refuse(31299, QStringLiteral("no file field"));
    // Refused before the part is stored, so the upload still lacks it and createFile cannot
    // succeed until it has been sent again.
    if (seq == m_failPart && upload.path.contains(m_failPartPath))
        return refuse(31363, QStringLiteral("part refused"));
    const QString md5 = md5Hex(*content);
    // Sending a part again replaces the earlier content and digest under the same number.
    upload.parts.insert(seq, *content);
    upload.partMd5s.insert(seq, md5);
    // Counted only once nothing can refuse the part any more, because a refusal carries no
    // onAnswered callback to take the count back.
    ++upload.inFlight;
    // The highest number seen at once within a single upload, not the sum over several.
    m_maxInFlight = std::max(m_maxInFlight, upload.inFlight);
    Json body = Json::object();
    body["md5"] = md5.toStdString();
    body["partseq"] = std::to_string(seq);
    body["request_id"] = QRandomGenerator::global()->generate();
    SandboxResponse response = SandboxResponse::json(QByteArray::fromStdString(body.dump()));
    response.delayMs = m_partDelayMs;
    // The part counts as in flight until this callback runs, delay included. The upload is looked
    // up again by id because createFile may have removed it by then; without the check, operator[]
    // would bring back an empty one.
    response.onAnswered = [this, id] {
        if (m_uploads.contains(id)) {
            --m_uploads[id].inFlight;
            ++m_uploads[id].answered;
        }
    };
    return response;
}

SandboxResponse DriveDouble::createFile(Account& account, const RecordedRequest& request)
{
    const QString id = formValue(request.body, QStringLiteral("uploadid"));
    if (!m_uploads.contains(id))
        return failure(31299, QStringLiteral("unknown upload"));
    // The entry in m_uploads stays until the very end, so after any of the failures below the
    // caller can send what is missing and try again.
    const Upload upload = m_uploads.value(id);
    const QStringList blocks = textList(formValue(request.body, QStringLiteral("block_list")));
    QByteArray content;
    QStringList received;
    qint64 receivedSize = 0;
    for (const QByteArray& part : upload.parts)
        receivedSize += part.size();
    content.reserve(receivedSize);
    // With n parts stored, their numbers must be exactly 0 to n-1. Parts 0 and 2 make n = 2, and
    // the loop fails at 1. Joining by number makes the order of arrival irrelevant.
    for (int i = 0; i < upload.parts.size(); ++i) {
        if (!upload.parts.contains(i))
            return failure(31363, QStringLiteral("a part is missing"));
        received.append(upload.partMd5s.value(i));
        content += upload.parts.value(i);
    }
    // The digests must be those of the parts received, in part order.
    if (blocks != received || blocks.size() != upload.blockList.size())
        return failure(31363, QStringLiteral("block list mismatch"));
    // The joined content must have the size announced in precreate, and the size in this request
    // must repeat it.
    if (content.size() != upload.size || formValue(request.body, QStringLiteral("size")).toLongLong() != upload.size)
        return failure(31363, QStringLiteral("size mismatch"));
    QString target = normalise(absolute(formValue(request.body, QStringLiteral("path"))));
    if (target != upload.path)
        return failure(31363, QStringLiteral("the path is not the upload's"));
    if (account.nodes.contains(target)) {
        // rtype 1: the new file takes another name.
        const QString name = nameOf(target);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot > 0 ? name.left(dot) : name;
        const QString extension = dot > 0 ? name.mid(dot) : QString();
        // Tries numbers until a free path turns up: with "/a/b.txt" and "/a/b(1).txt" taken, the
        // file becomes "/a/b(2).txt". Nothing is overwritten.
        for (int i = 1; account.nodes.contains(target); ++i)
            target = parentOf(upload.path) + QLatin1Char('/') + stem + QStringLiteral("(%1)").arg(i) + extension;
    }
    // The parent folders are made only now, once the checks on the upload have passed. This fails
    // when one of them is a file.
    if (!makeFolderIn(account, parentOf(target)))
        return failure(2, QStringLiteral("invalid path"));
    Node file;
    file.fsId = m_nextId++;
    file.path = target;
    file.content = content;
    file.ctime = file.mtime = QDateTime::currentSecsSinceEpoch();
    account.nodes.insert(target, file);
    // Ends the upload: its id is unknown from here on, and a second create with it is refused.
    m_uploads.remove(id);
    Json body = Json::object();
    body["fs_id"] = file.fsId;
    // The path can differ from the one asked for when the name was taken, so the caller has to
    // read it from here.
    body["path"] = file.path.toStdString();
    body["size"] = content.size();
    // The digest of the whole file, which is not one of the block digests unless there was a
    // single part.
    body["md5"] = md5Hex(content).toStdString();
    body["category"] = isPicture(target) ? 3 : 6;
    body["isdir"] = 0;
    body["ctime"] = file.ctime;
    body["mtime"] = file.mtime;
    return ok(body);
}
