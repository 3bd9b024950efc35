/*
 * Lists, creates, moves, uploads and downloads files on the drive through three REST clients with
 * one access token: one for reading, one for changes, one for file parts. Failures are thrown
 * inside a coroutine and caught at its end, where they become an empty result, false or an error
 * text. Folder listings can be answered from a shared store that uploads keep up to date. When the
 * answer to a move or an upload is lost, the destination folder is listed to learn what the drive
 * did. uploadOrderImage builds on these steps to store a picture and its compressed copy as a
 * pair.
 */
#include "services/drive/BaiduDiskManager.h"

#include "models/common/JsonReadError.h"
#include "platform/files/DestinationFile.h"
#include "platform/files/PrivateTempFolder.h"
#include "platform/files/SafeFileName.h"
#include "platform/json/JsonText.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/LogRedactor.h"
#include "services/core/LoggerManager.h"
#include "services/core/Settings.h"
#include "services/drive/PictureCache.h"
#include "services/drive/UploadDigests.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

using Json = nlohmann::ordered_json;
using kolvane::drive::DriveReply;
using kolvane::drive::DriveRestClient;

namespace {
const QString DefaultApiUrl = QStringLiteral("https://pan.baidu.com/");
const QString DefaultUploadUrl = QStringLiteral("https://d.pcs.baidu.com/");

QString scrubbed(const QString& text) { return LogRedactor::scrub(text); }

// The entries of a listing under `key`; JsonReadError when one does not read.
QList<DriveFileEntry> entriesOf(const Json& body, const char* key)
{
    // One entry that does not read fails the whole listing. Callers conclude from a listing that a
    // file is absent, so a silently skipped entry would lead them to store or move it again.
    const auto it = body.find(key);
    if (it == body.end() || !it->is_array())
        throw JsonReadError(std::string("\"") + key + "\" is missing or not a list");
    QList<DriveFileEntry> entries;
    entries.reserve(static_cast<qsizetype>(it->size()));
    for (const Json& item : *it)
        entries.append(DriveFileEntry::fromJson(item));
    return entries;
}

// The name must match exactly, case included, and a plain file of that name does not count as the
// folder.
bool hasFolder(const QList<DriveFileEntry>& entries, const QString& name)
{
    for (const DriveFileEntry& e : entries) {
        if (e.isFolder() && e.serverFilename == name)
            return true;
    }
    return false;
}

QString entriesText(const QList<DriveFileEntry>& entries)
{
    QStringList paths;
    for (const DriveFileEntry& e : entries)
        paths.append(e.path);
    // The count is filled in first and the paths last, so a path containing text such as "%1" is
    // not taken for a placeholder.
    return QStringLiteral("%1 项 [%2]").arg(entries.size()).arg(paths.join(QStringLiteral(", ")));
}

// Both run on a worker: a download can be far larger than memory should hold
// at once, and copying it on the event loop froze the window for seconds.
// Written whole or not at all: a failure never destroys what was there, and
// a file of the same name stays unless the user named it in a save dialog.
DestinationFile::Outcome copyWhole(
    const QString& source, const QString& destination, DestinationFile::Existing existing)
{
    // Carries the reason when opening or reading fails; success can only come from out.commit().
    DestinationFile::Outcome failed;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        failed.error = QStringLiteral("cannot read %1: %2").arg(source, in.errorString());
        return failed;
    }
    DestinationFile out(destination, existing);
    if (!out.open()) {
        failed.error = out.error();
        return failed;
    }
    // Reads of 1 MiB: a file of 5.5 MiB takes six, five of 1048576 bytes and one of 524288.
    constexpr qint64 Chunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(Chunk);
        // Nothing read counts as a failure only when the file reports an error. Returning here
        // leaves the destination uncommitted.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            failed.error = QStringLiteral("cannot read %1: %2").arg(source, in.errorString());
            return failed;
        }
        // commit() is what yields an Outcome, so a failed write ends through it too.
        if (!out.write(chunk))
            return out.commit();
    }
    return out.commit();
}

// Removing a file of hundreds of megabytes waits for the disk.
bool removeDownloaded(const QString& file) { return QFile::remove(file); }

// nullopt means the file could not be opened; an empty file gives an empty array. The whole
// content is loaded because the watermark hook works on bytes in memory.
std::optional<QByteArray> readWhole(const QString& source)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    return in.readAll();
}
} // namespace

// The clients are built from the member, not from the parameter, which is empty after the move.
// Members are initialised in the order they are declared, so accessToken must stay declared before
// the three clients.
BaiduDiskManager::BaiduDiskManager(QString token)
    : accessToken(std::move(token))
    , getInfoClient(apiBaseUrl(), accessToken)
    , manageFileClient(apiBaseUrl(), accessToken)
    , uploadClient(uploadBaseUrl(), accessToken)
{
    // The token rides in every address; it must never reach a log line.
    LogRedactor::addSecret(accessToken);
    // Re-stamps the platform's signature headers, as every handle does.
    HttpsClient stamp;
}

// All three clients must hold the same cancellation: uploadFile asks manageFileClient for it and
// the download asks getInfoClient. Only the last call may move the pointer, or the clients after
// it would get an empty one.
void BaiduDiskManager::setCancellation(std::shared_ptr<kolvane::drive::DriveCancellation> cancellation)
{
    getInfoClient.setCancellation(cancellation);
    manageFileClient.setCancellation(cancellation);
    uploadClient.setCancellation(std::move(cancellation));
}

// May be null, in which case every listing is asked of the drive. listFolder reads and fills the
// store, and uploadFile corrects it after an upload.
void BaiduDiskManager::setFolderListings(std::shared_ptr<DriveFolderListings> listings)
{
    m_listings = std::move(listings);
}

QString BaiduDiskManager::apiBaseUrl() { return Settings::instance().value(Settings::DriveApiUrl, DefaultApiUrl); }

QString BaiduDiskManager::uploadBaseUrl()
{
    return Settings::instance().value(Settings::DriveUploadUrl, DefaultUploadUrl);
}

// One leading slash is dropped, so "/a/b" and "a/b" give the same path. No slash is added at the
// joint: AppFolder has to end with its own.
QString BaiduDiskManager::fullPath(const QString& relPath)
{
    return AppFolder + (relPath.startsWith(QLatin1Char('/')) ? relPath.mid(1) : relPath);
}

// Order 42 and buyer "abc" give "42_abc". The buyer's name goes in unchecked;
// isAcceptableOrderDirName has to judge the result before it is used in a path.
QString BaiduDiskManager::orderDirName(qint64 orderId, const QString& buyerName)
{
    return QString::number(orderId) + QLatin1Char('_') + buyerName;
}

// The name must be exactly one path level. "42_a/b" is refused because the slash would make two
// folders, and "." or ".." because they would point to another folder.
bool BaiduDiskManager::isAcceptableOrderDirName(const QString& name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString BaiduDiskManager::imageFolder(const QString& dirName, bool compressed, BaiduImageDirType type)
{
    return AppFolder + dirName + QLatin1Char('/') + (compressed ? CompressedCopyFolder : OriginalCopyFolder)
        + QLatin1Char('/') + BaiduImageDir::folderName(type);
}

// A failed listing and an empty folder both come back as an empty list here; callers that must
// tell them apart use listImages.
QCoro::Task<QList<DriveFileEntry>> BaiduDiskManager::getImgList(int num, QString relPath, bool recursion)
{
    std::optional<QList<DriveFileEntry>> entries = co_await listImages(num, std::move(relPath), recursion);
    co_return entries.value_or(QList<DriveFileEntry>());
}

QCoro::Task<std::optional<QList<DriveFileEntry>>> BaiduDiskManager::listImages(int num, QString relPath, bool recursion)
{
    try {
        // The drive answers at most one page per request: pages are read in
        // turn until a short one (or `num` entries) so that a large order
        // folder is seen whole.
        QList<DriveFileEntry> entries;
        // Every page is asked with the same size: the drive counts a page's
        // place as (page - 1) × num.
        const int pageSize = std::min<int>(ImageListPageSize, num);
        // Supposing pages of 100 and num 250, three pages of 100 are asked for and the third is
        // cut to 50 by mid(). Asking for 50 on page 3 would start at (3 - 1) × 50 = 100 and repeat
        // entries already read. With num 0 or less the loop never runs and the result is an empty
        // list without a request.
        for (int page = 1; entries.size() < num; ++page) {
            const int wanted = pageSize;
            DriveRestClient::Params query;
            query.append(qMakePair(QStringLiteral("method"), QStringLiteral("imagelist")));
            query.append(qMakePair(QStringLiteral("parent_path"), fullPath(relPath)));
            if (recursion)
                query.append(qMakePair(QStringLiteral("recursion"), QStringLiteral("1")));
            query.append(qMakePair(QStringLiteral("order"), QStringLiteral("name")));
            query.append(qMakePair(QStringLiteral("limit"), QString::number(ImageListPageSize)));
            query.append(qMakePair(QStringLiteral("web"), QStringLiteral("1")));
            query.append(qMakePair(QStringLiteral("page"), QString::number(page)));
            query.append(qMakePair(QStringLiteral("num"), QString::number(wanted)));
            const DriveReply reply = co_await getInfoClient.get(FilePath, query);
            if (!reply.ok)
                throw std::runtime_error(reply.error.toStdString());
            const QList<DriveFileEntry> got = entriesOf(reply.body, "info");
            entries.append(got.mid(0, num - entries.size()));
            // The page is measured before trimming, since only a short answer shows that the
            // folder has ended. A folder that ends exactly on a page border costs one more
            // request, unless num is reached first.
            if (got.size() < wanted)
                break;
        }
        LoggerManager::info(QStringLiteral("获取百度网盘的图片列表成功：") + entriesText(entries));
        co_return entries;
    } catch (const std::exception& e) {
        LoggerManager::error(QStringLiteral("获取百度网盘的图片列表失败：") + scrubbed(QString::fromUtf8(e.what())));
        // Pages read before the failure are dropped, so that part of a folder is not taken for the
        // whole.
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QList<DriveFileEntry>>> BaiduDiskManager::listFolder(
    QString absolutePath, QString* error, bool missingIsEmpty)
{
    // A kept listing answers at once and leaves `error` untouched. The token is part of the key,
    // so listings of two accounts do not mix.
    if (m_listings) {
        if (std::optional<QList<DriveFileEntry>> known = m_listings->find(accessToken, absolutePath))
            co_return known;
    }
    std::optional<QList<DriveFileEntry>> listed
        = co_await listFolderWith(getInfoClient, absolutePath, error, missingIsEmpty);
    // Only a success is kept, and that includes the empty list of a missing folder when
    // missingIsEmpty is set. After a failure the next call asks the drive again.
    if (listed && m_listings)
        m_listings->keep(accessToken, absolutePath, *listed);
    co_return listed;
}

// Asks the drive itself and neither reads nor fills m_listings, for callers that need the present
// state. The client comes by value, so the coroutine owns its copy across the waits, and a caller
// may pass one that has no cancellation.
QCoro::Task<std::optional<QList<DriveFileEntry>>> BaiduDiskManager::listFolderWith(
    DriveRestClient client, QString absolutePath, QString* error, bool missingIsEmpty)
{
    try {
        // The drive answers at most a page of entries; a full page means
        // there may be more, asked for from where it ended.
        QList<DriveFileEntry> all;
        // Each further page starts at the number of entries read so far: with pages of 1000, two
        // full ones make the third ask for start 2000.
        for (int page = 0;; ++page) {
            // The limit ends the loop should the drive keep answering full pages. It fails rather
            // than returning a cut list, which would make present files look absent.
            if (page >= MaxListPages)
                throw std::runtime_error(
                    "the folder holds more than " + std::to_string(MaxListPages * ListPageSize) + " entries");
            DriveRestClient::Params query;
            query.append(qMakePair(QStringLiteral("method"), QStringLiteral("list")));
            query.append(qMakePair(QStringLiteral("order"), QStringLiteral("name")));
            if (page > 0)
                query.append(qMakePair(QStringLiteral("start"), QString::number(all.size())));
            query.append(qMakePair(QStringLiteral("limit"), QString::number(ListPageSize)));
            query.append(qMakePair(QStringLiteral("web"), QStringLiteral("1")));
            query.append(qMakePair(QStringLiteral("dir"), absolutePath));
            const DriveReply reply = co_await client.get(FilePath, query);
            // This must come before the general failure test. It holds for the first page alone: a
            // folder that disappears between two pages is an error, not an empty folder.
            if (!reply.ok && missingIsEmpty && page == 0 && reply.errorNumber == NoSuchFileErrno)
                co_return all;
            if (!reply.ok)
                throw std::runtime_error(reply.error.toStdString());
            const QList<DriveFileEntry> entries = entriesOf(reply.body, "list");
            all.append(entries);
            if (entries.size() < ListPageSize)
                break;
        }
        co_return all;
    } catch (const std::exception& e) {
        if (error)
            *error = scrubbed(QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

// nullopt covers both a file that is not there and a folder that could not be read; only the
// latter leaves a warning in the log. Without a size, the name alone decides.
QCoro::Task<std::optional<DriveFileEntry>> BaiduDiskManager::findWith(
    DriveRestClient client, QString remotePath, std::optional<qint64> size)
{
    // The path may come with or without its leading slash. "a/b/c.jpg" becomes "/a/b/c.jpg", which
    // splits into the name "c.jpg" and the folder "/a/b".
    const QString absolute = remotePath.startsWith(QLatin1Char('/')) ? remotePath : QLatin1Char('/') + remotePath;
    const QString name = absolute.section(QLatin1Char('/'), -1);
    const QString folder = absolute.section(QLatin1Char('/'), 0, -2);
    QString error;
    const std::optional<QList<DriveFileEntry>> entries = co_await listFolderWith(client, folder, &error);
    if (!entries) {
        LoggerManager::warning(QStringLiteral("查看百度网盘的上传目标失败：") + error);
        co_return std::nullopt;
    }
    for (const DriveFileEntry& entry : *entries) {
        if (!entry.isFolder() && entry.fileName() == name && (!size || entry.size == *size))
            co_return entry;
    }
    co_return std::nullopt;
}

// Goes past the kept listings, so the answer is what the drive holds now. Name and size are
// compared, not the content; sameContent is the stricter test.
QCoro::Task<std::optional<DriveFileEntry>> BaiduDiskManager::findUploaded(QString remotePath, qint64 size)
{
    co_return co_await findWith(getInfoClient, std::move(remotePath), size);
}

// For the name "a.jpg", the candidate "a(12).jpg" is accepted: the stem is "a", the extension
// ".jpg", and the 9 - 1 - 4 - 2 = 2 characters from position 2 are "12". "a(0).jpg", "a(01).jpg",
// "a().jpg" and "a(x).jpg" are refused.
bool BaiduDiskManager::isNameOrItsRenaming(const QString& candidate, const QString& name)
{
    if (candidate == name)
        return true;
    // The drive keeps a second file of a taken name as "stem(N).ext".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts no extension: ".abc" is all stem, so its renaming is looked for
    // as ".abc(1)".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    if (!candidate.startsWith(stem + QLatin1Char('(')) || !candidate.endsWith(QLatin1Char(')') + extension))
        return false;
    const QString number = candidate.mid(stem.size() + 1, candidate.size() - stem.size() - extension.size() - 2);
    bool ok = false;
    return !number.isEmpty() && number.toLongLong(&ok) > 0 && ok && number.at(0) != QLatin1Char('0');
}

// Looks for a file with the same size and md5. The exact name wins at once; otherwise the renaming
// with the highest fsId does. With "a(1).jpg" as id 10 and "a(2).jpg" as id 12 the second is
// returned, unless an equal "a.jpg" is in the list. `anyName` lifts the name test but keeps this
// preference.
std::optional<DriveFileEntry> BaiduDiskManager::sameContent(
    const QList<DriveFileEntry>& entries, const QString& name, qint64 size, const QString& md5, bool anyName)
{
    std::optional<DriveFileEntry> found;
    for (const DriveFileEntry& entry : entries) {
        // An empty md5 matches nothing, so a file whose content is unknown is never taken for one
        // already stored. The hex digits are compared without regard to case.
        if (entry.isFolder() || entry.size != size || md5.isEmpty() || entry.md5.compare(md5, Qt::CaseInsensitive) != 0
            || (!anyName && !isNameOrItsRenaming(entry.fileName(), name)))
            continue;
        if (entry.fileName() == name)
            return entry;
        if (!found || entry.fsId > found->fsId)
            found = entry;
    }
    return found;
}

// Failure is logged and looks like an empty folder to the caller. The answer may come from the
// kept listings.
QCoro::Task<QList<DriveFileEntry>> BaiduDiskManager::getFileList(QString relPath)
{
    QString error;
    const std::optional<QList<DriveFileEntry>> entries = co_await listFolder(fullPath(relPath), &error);
    if (!entries) {
        LoggerManager::error(QStringLiteral("获取百度网盘的文件列表失败：") + error);
        co_return QList<DriveFileEntry>();
    }
    co_return *entries;
}

// Leaves logging to its callers, which word it for their own task. `error` may be null and is
// written only on failure, so one string can serve several calls in a row.
QCoro::Task<bool> BaiduDiskManager::createAbsolute(QString absolutePath, QString* error)
{
    try {
        DriveRestClient::Params query;
        query.append(qMakePair(QStringLiteral("method"), QStringLiteral("create")));
        DriveRestClient::Params form;
        form.append(qMakePair(QStringLiteral("path"), absolutePath));
        form.append(qMakePair(QStringLiteral("isdir"), QStringLiteral("1")));
        form.append(qMakePair(QStringLiteral("rtype"), QStringLiteral("0")));
        form.append(qMakePair(QStringLiteral("async"), QStringLiteral("0")));
        const DriveReply reply = co_await manageFileClient.postForm(FilePath, query, form);
        if (!reply.ok)
            throw std::runtime_error(reply.error.toStdString());
        co_return true;
    } catch (const std::exception& e) {
        if (error)
            *error = scrubbed(QString::fromUtf8(e.what()));
        co_return false;
    }
}

QCoro::Task<bool> BaiduDiskManager::createFolder(QString relPath)
{
    QString error;
    auto creating = createAbsolute(fullPath(relPath), &error);
    const bool created = co_await creating;
    if (created) {
        LoggerManager::info(QStringLiteral("创建百度网盘的文件夹成功：") + relPath);
        co_return true;
    }
    LoggerManager::error(QStringLiteral("创建百度网盘的文件夹失败：") + error);
    co_return false;
}

// Drops the result: a failure shows in the log alone. moveAll returns it.
QCoro::Task<> BaiduDiskManager::moveFile(QList<DriveMoveItem> items) { co_await moveAll(std::move(items)); }

QCoro::Task<bool> BaiduDiskManager::moveAll(QList<DriveMoveItem> items)
{
    try {
        // All the moves go in one request with one answer, so a failure does not tell which files
        // were moved. moveKnownFiles settles that by reading the destinations.
        Json list = Json::array();
        for (const DriveMoveItem& item : items)
            list.push_back(item.toJson());
        const QString listText = QString::fromStdString(list.dump());
        DriveRestClient::Params query;
        query.append(qMakePair(QStringLiteral("opera"), QStringLiteral("move")));
        query.append(qMakePair(QStringLiteral("method"), QStringLiteral("filemanager")));
        DriveRestClient::Params form;
        form.append(qMakePair(QStringLiteral("filelist"), listText));
        // With this value a taken name makes the drive store the moved file under a new one, so
        // success alone does not prove that a file carries the name asked for.
        form.append(qMakePair(QStringLiteral("ondup"), QStringLiteral("newcopy")));
        form.append(qMakePair(QStringLiteral("async"), QStringLiteral("0")));
        const DriveReply reply = co_await manageFileClient.postForm(FilePath, query, form);
        if (!reply.ok)
            throw std::runtime_error(reply.error.toStdString());
        LoggerManager::info(QStringLiteral("移动百度文件成功，移动的文件为：") + listText);
        co_return true;
    } catch (const std::exception& e) {
        LoggerManager::error(QStringLiteral("移动百度文件失败：") + scrubbed(QString::fromUtf8(e.what())));
        co_return false;
    }
}

// The file's id stays with it through a move, so when it is known it decides alone, even against
// an equal size and md5. Without it both size and md5 must agree, and an empty md5 never matches.
bool BaiduDiskManager::isMovedFile(const DriveFileEntry& entry, const KnownMove& move)
{
    if (entry.isFolder())
        return false;
    if (move.fsId != 0)
        return entry.fsId == move.fsId;
    return !move.md5.isEmpty() && entry.size == move.size && entry.md5.compare(move.md5, Qt::CaseInsensitive) == 0;
}

// Tries the wanted name first, then numbers from 1 upwards: with "a.jpg" and "a(1).jpg" taken,
// "a.jpg" becomes "a(2).jpg". A name already numbered gets a second number, "a(1).jpg" becoming
// "a(1)(1).jpg". `taken` must refuse finitely many names, or the loop does not end.
QString BaiduDiskManager::freeName(const QString& wanted, const std::function<bool(const QString&)>& taken)
{
    if (!taken(wanted))
        return wanted;
    // As the drive keeps a second file of a taken name.
    const qsizetype dot = wanted.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? wanted.left(dot) : wanted;
    const QString extension = dot > 0 ? wanted.mid(dot) : QString();
    for (qint64 n = 1;; ++n) {
        const QString name = stem + QStringLiteral("(%1)").arg(n) + extension;
        if (!taken(name))
            return name;
    }
}

// Gives one name per move, at the same index. `destinations` is a copy on purpose: names handed
// out are added to its sets while the caller's stay as they were read, and moveKnownFiles relies
// on that.
QList<QString> BaiduDiskManager::landingNames(const QList<KnownMove>& moves, Destinations destinations)
{
    // An empty string means that the name is not decided yet; files that have arrived already keep
    // the name they have.
    QList<QString> names(moves.size());
    for (qsizetype m = 0; m < moves.size(); ++m) {
        if (destinations.arrived.at(m))
            names[m] = destinations.arrived.at(m)->fileName();
    }
    // sameNameAs links a move to an earlier one. Links -1, 0, 1 on moves 0, 1, 2 all lead to 0,
    // which makes them one group. Following only links to a lower index makes the walk end
    // whatever the values are.
    const auto leaderOf = [&moves](qsizetype m) {
        while (moves.at(m).sameNameAs >= 0 && moves.at(m).sameNameAs < m)
            m = moves.at(m).sameNameAs;
        return m;
    };
    for (qsizetype m = 0; m < moves.size(); ++m) {
        // Each group is handled once, at its leader. Members have a higher index than their
        // leader, so the search for them can begin at m.
        if (leaderOf(m) != m)
            continue;
        QList<qsizetype> group;
        for (qsizetype k = m; k < moves.size(); ++k) {
            if (leaderOf(k) == m)
                group.append(k);
        }
        // A file of the group already moved (its answer lost) names the others.
        QString name;
        // If several members have arrived under different names, the last one gives the name.
        for (qsizetype k : group) {
            if (!names.at(k).isEmpty())
                name = names.at(k);
        }
        if (name.isEmpty()) {
            // The name has to be free in every destination of the group at once. If "a.jpg" is
            // taken in one of two folders, both copies become "a(1).jpg", provided that is free in
            // both.
            name = freeName(moves.at(m).item.newname, [&](const QString& candidate) {
                return std::any_of(group.cbegin(), group.cend(),
                    [&](qsizetype k) { return destinations.taken.value(moves.at(k).item.dest).contains(candidate); });
            });
        }
        // Members that have arrived are left alone. The chosen name is marked as taken so that a
        // later group cannot pick it: of two unrelated moves of "a.jpg" into one empty folder, the
        // second gets "a(1).jpg".
        for (qsizetype k : group) {
            if (names.at(k).isEmpty()) {
                names[k] = name;
                destinations.taken[moves.at(k).item.dest].insert(name);
            }
        }
    }
    return names;
}

QCoro::Task<std::optional<BaiduDiskManager::Destinations>> BaiduDiskManager::readDestinations(
    QList<KnownMove> moves, QString* error)
{
    Destinations found;
    // `arrived` runs parallel to `moves`; an empty slot means that the file was not found in its
    // destination.
    found.arrived.resize(moves.size());
    QStringList folders;
    // Many moves often share a destination, so each folder is listed once. The first that cannot
    // be read fails the whole call, since a free name cannot be chosen without knowing what it
    // holds.
    for (const KnownMove& move : moves) {
        if (!folders.contains(move.item.dest))
            folders.append(move.item.dest);
    }
    for (const QString& folder : folders) {
        // A destination not made yet holds nothing; the move makes it.
        const std::optional<QList<DriveFileEntry>> entries = co_await listFolder(folder, error, true);
        if (!entries)
            co_return std::nullopt;
        // Indexing creates the set even for an empty folder. The reference is used only until the
        // next listing is awaited.
        QSet<QString>& taken = found.taken[folder];
        for (const DriveFileEntry& e : *entries) {
            taken.insert(e.fileName());
            // One entry can answer several moves, and where several entries fit one move the last
            // of them stays.
            for (qsizetype m = 0; m < moves.size(); ++m) {
                if (moves.at(m).item.dest == folder && isMovedFile(e, moves.at(m)))
                    found.arrived[m] = e;
            }
        }
    }
    co_return found;
}

QCoro::Task<std::optional<QList<DriveFileEntry>>> BaiduDiskManager::movesArrived(QList<KnownMove> moves)
{
    QString error;
    const std::optional<Destinations> found = co_await readDestinations(moves, &error);
    if (!found) {
        LoggerManager::warning(QStringLiteral("查看百度网盘的移动目标失败：") + error);
        co_return std::nullopt;
    }
    QList<DriveFileEntry> landed;
    // All or nothing: one file not found makes the whole answer nullopt. The result keeps the
    // order of `moves`.
    for (const std::optional<DriveFileEntry>& entry : found->arrived) {
        if (!entry)
            co_return std::nullopt;
        landed.append(*entry);
    }
    co_return landed;
}

// Moves files whose identity the caller knows, in a way that can be repeated: those found in their
// destination are not moved again. The result has one entry per move, in the same order.
QCoro::Task<std::optional<QList<DriveFileEntry>>> BaiduDiskManager::moveKnownFiles(QList<KnownMove> moves)
{
    if (moves.isEmpty())
        co_return QList<DriveFileEntry>();
    QString error;
    const std::optional<Destinations> before = co_await readDestinations(moves, &error);
    if (!before) {
        LoggerManager::error(QStringLiteral("移动百度文件失败：") + error);
        co_return std::nullopt;
    }
    // Each file's name in its destination: the one it has there already, or
    // one that no other file holds there (nor, for a group, in any of its
    // destinations), so that a picture's copies keep one name.
    const QList<QString> names = landingNames(moves, *before);
    QList<DriveMoveItem> remaining;
    QList<DriveFileEntry> landed;
    // A name another file holds (beside a copy of the group that went
    // through earlier): the drive names the moved file, and tells it only
    // through its folder.
    bool renamedByDrive = false;
    for (qsizetype m = 0; m < moves.size(); ++m) {
        const KnownMove& move = moves.at(m);
        if (before->arrived.at(m)) {
            landed.append(*before->arrived.at(m));
            continue;
        }
        // `before` holds only names that were there before this call, so names just handed out do
        // not count. The case arises when an arrived copy fixed the group's name: the first copy
        // lies in one folder as "a.jpg", while the other folder has a different "a.jpg".
        renamedByDrive = renamedByDrive || before->taken.value(move.item.dest).contains(names.at(m));
        if (names.at(m) != move.item.newname)
            LoggerManager::info(QStringLiteral("移动目标中已有同名的另一文件，移入后名为：") + move.item.dest
                + QLatin1Char('/') + names.at(m));
        remaining.append(DriveMoveItem { move.item.path, move.item.dest, names.at(m) });
        // The entry as it should look after the move, put together from what the caller knew. It
        // is returned only if the drive accepts the batch and had no name to choose.
        DriveFileEntry entry;
        entry.fsId = move.fsId;
        entry.path = move.item.dest + QLatin1Char('/') + names.at(m);
        entry.serverFilename = names.at(m);
        entry.size = move.size;
        entry.md5 = move.md5;
        landed.append(entry);
    }
    // Reached when an earlier attempt did all the work; nothing is sent.
    if (remaining.isEmpty()) {
        LoggerManager::info(QStringLiteral("百度文件已在移动目标中"));
        co_return landed;
    }
    auto moving = moveAll(remaining);
    const bool moved = co_await moving;
    // Both conditions are needed: success without a renaming makes the prepared entries true, and
    // in the other cases the folders are read.
    if (moved && !renamedByDrive)
        co_return landed;
    // No answer (or a refusal after part of the work) says nothing of what
    // the drive did, nor does an answer where the drive chose a name: what
    // its folders hold does.
    auto checking = movesArrived(moves);
    std::optional<QList<DriveFileEntry>> after = co_await checking;
    if (after)
        LoggerManager::info(QStringLiteral("移动百度文件成功（已在移动目标中查到）"));
    co_return after;
}

QCoro::Task<std::optional<Json>> BaiduDiskManager::getFileMetas(QList<qint64> fsIds)
{
    try {
        // An empty or oversized request is refused here, before anything is sent.
        if (fsIds.isEmpty() || fsIds.size() > MaxMetaIds)
            throw std::runtime_error(QStringLiteral("file metadata asked for %1 ids (1 to %2 allowed)")
                                         .arg(fsIds.size())
                                         .arg(MaxMetaIds)
                                         .toStdString());
        QStringList ids;
        for (qint64 id : fsIds)
            ids.append(QString::number(id));
        DriveRestClient::Params query;
        query.append(qMakePair(QStringLiteral("method"), QStringLiteral("filemetas")));
        query.append(qMakePair(
            QStringLiteral("fsids"), QString(QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']'))));
        // Asks for the download address along with the metadata; both download paths read it from
        // the "dlink" field.
        query.append(qMakePair(QStringLiteral("dlink"), QStringLiteral("1")));
        const DriveReply reply = co_await getInfoClient.get(MultimediaPath, query);
        if (!reply.ok)
            throw std::runtime_error(reply.error.toStdString());
        const auto list = reply.body.find("list");
        if (list == reply.body.end() || !list->is_array())
            throw std::runtime_error("the metadata reply has no \"list\"");
        // The list is passed on as it came and may be empty or hold unexpected items, so callers
        // check its first element before use.
        co_return *list;
    } catch (const std::exception& e) {
        LoggerManager::error(QStringLiteral("获取百度网盘文件信息失败：") + scrubbed(QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
}

// Returns the path of a local file: the cached one if there is one, else a new download in a
// private folder of its own. That download is left in place for the caller.
QCoro::Task<std::optional<QString>> BaiduDiskManager::getBaiduDiskFile(DriveFileEntry entry)
{
    try {
        if (const std::optional<QString> cached = PictureCache::cached(entry))
            co_return *cached;
        QList<qint64> ids;
        ids.append(entry.fsId);
        const std::optional<Json> metas = co_await getFileMetas(ids);
        if (!metas || metas->empty() || !(*metas)[0].is_object())
            throw std::runtime_error("the drive gave no metadata for the file");
        const Json& first = (*metas)[0];
        const auto dlink = first.find("dlink");
        const auto filename = first.find("filename");
        if (dlink == first.end() || !dlink->is_string() || filename == first.end() || !filename->is_string())
            throw std::runtime_error("the metadata has no download address or file name");
        // The name comes from the reply and becomes part of a local path, so one that the check
        // does not accept ends the download before a folder is made.
        const QString name = SafeFileName::check(QString::fromStdString(filename->get<std::string>()));
        if (name.isEmpty())
            throw std::runtime_error("the drive's file name is not a usable file name");
        const QString folder = PrivateTempFolder::makeUnique();
        if (folder.isEmpty())
            throw std::runtime_error("no private temporary folder");
        const QString destination = folder + QLatin1Char('/') + name;
        const DriveReply reply
            = co_await getInfoClient.download(QString::fromStdString(dlink->get<std::string>()), destination);
        if (!reply.ok)
            throw std::runtime_error(reply.error.toStdString());
        co_return destination;
    } catch (const std::exception& e) {
        LoggerManager::error(QStringLiteral("下载百度网盘文件失败：") + scrubbed(QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
}

// A parent that cannot be read ends the call: not knowing whether the folder exists is not treated
// as its absence. Only the last level is created, so the parent has to exist.
QCoro::Task<bool> BaiduDiskManager::ensureFolder(QString parent, QString name, QString* error)
{
    const std::optional<QList<DriveFileEntry>> entries = co_await listFolder(parent, error);
    if (!entries)
        co_return false;
    if (hasFolder(*entries, name))
        co_return true;
    co_return co_await createAbsolute(parent + QLatin1Char('/') + name, error);
}

// Works from the top down, because each level is listed in its parent: the root, the app's folder,
// the order's folder, then the two copy folders. `done` stops the chain at the first failure,
// whose text is still in `error` for the log.
QCoro::Task<bool> BaiduDiskManager::checkOrderFolderIntegrity(QString dirName)
{
    QString error;
    bool done = false;
    if (!isAcceptableOrderDirName(dirName)) {
        error = QStringLiteral("the order folder name is not a plain folder name");
    } else {
        const QString appRoot = QStringLiteral("/apps/Ostrela");
        const QString orderFolder = appRoot + QLatin1Char('/') + dirName;
        done = co_await ensureFolder(QStringLiteral("/apps"), QStringLiteral("Ostrela"), &error);
        if (done)
            done = co_await ensureFolder(appRoot, dirName, &error);
        if (done) {
            // One listing serves both copy folders, and each is created only when it is not in it.
            const std::optional<QList<DriveFileEntry>> entries = co_await listFolder(orderFolder, &error);
            done = entries.has_value();
            if (done && !hasFolder(*entries, OriginalCopyFolder))
                done = co_await createAbsolute(orderFolder + QLatin1Char('/') + OriginalCopyFolder, &error);
            if (done && !hasFolder(*entries, CompressedCopyFolder))
                done = co_await createAbsolute(orderFolder + QLatin1Char('/') + CompressedCopyFolder, &error);
        }
    }
    if (!done) {
        const QString line = QStringLiteral("检查订单文件夹完备性失败：") + error;
        qWarning().noquote() << line;
        LoggerManager::error(line);
        co_return false;
    }
    // The picture folders are made behind the caller's back, side by side.
    _checkOrderFolderIntegrity(accessToken, OriginalCopyFolder, dirName);
    _checkOrderFolderIntegrity(accessToken, CompressedCopyFolder, dirName);
    LoggerManager::info(QStringLiteral("检查订单文件夹完备性成功：") + dirName);
    co_return true;
}

// Runs on after its starter has returned true, so a failure here is not reported and success there
// does not mean that the picture folders exist. It takes its arguments by value and builds its own
// manager from the token, since the starting manager may be gone before it ends.
QCoro::Task<> BaiduDiskManager::_checkOrderFolderIntegrity(QString token, QString copyFolder, QString dirName)
{
    BaiduDiskManager manager(token);
    const QString folder = QStringLiteral("/apps/Ostrela/") + dirName + QLatin1Char('/') + copyFolder;
    QString error;
    const std::optional<QList<DriveFileEntry>> entries = co_await manager.listFolder(folder, &error);
    if (!entries)
        co_return;
    // Creates only the folders that are absent and gives up at the first failure; what is left can
    // be made by a later check.
    for (BaiduImageDirType type : BaiduImageDir::all()) {
        const QString name = BaiduImageDir::folderName(type);
        if (hasFolder(*entries, name))
            continue;
        auto creating = manager.createAbsolute(folder + QLatin1Char('/') + name, &error);
        const bool created = co_await creating;
        if (!created)
            co_return;
    }
}

// The level read here sets the part size of uploads through UploadDigests::partSizeFor. On failure
// the value known before stays in use.
QCoro::Task<> BaiduDiskManager::getVipInfo()
{
    try {
        DriveRestClient::Params query;
        query.append(qMakePair(QStringLiteral("method"), QStringLiteral("uinfo")));
        const DriveReply reply = co_await getInfoClient.get(NasPath, query);
        if (!reply.ok)
            throw std::runtime_error(reply.error.toStdString());
        const auto level = reply.body.find("vip_type");
        const std::optional<int> vipType = level == reply.body.end() ? std::nullopt : JsonText::integer<int>(*level);
        if (!vipType)
            throw std::runtime_error("\"vip_type\" is missing or not an integer in range");
        GlobalData::baiduDiskVipType = *vipType;
        LoggerManager::info(QStringLiteral("百度网盘用户的VIP等级为：%1").arg(GlobalData::baiduDiskVipType));
    } catch (const std::exception& e) {
        LoggerManager::error(QStringLiteral("获取百度网盘用户的VIP等级失败：") + scrubbed(QString::fromUtf8(e.what())));
    }
}

namespace {
// Seconds with three decimals: 1500 ms gives "1.500". uploadFile sends it as the file's local
// times, so these are the moment of the request, not the times on disk.
QString timeText() { return QString::number(QDateTime::currentMSecsSinceEpoch() / 1000.0, 'f', 3); }

QString jsonList(const QStringList& items)
{
    Json list = Json::array();
    for (const QString& item : items)
        list.push_back(item.toStdString());
    return QString::fromStdString(list.dump());
}

// The two halves of an order picture upload.
struct PairProgress {
    // Index 0 is the picture, 1 its compressed copy. Both start as running, so the pair is not
    // reported as finished before each half has said so.
    double fractions[2] = { 0, 0 };
    bool running[2] = { true, true };
};

// A missing key gives 0, and so does a value that is not an integer, while an integer that does
// not fit throws. Callers can therefore treat a 0 in a required field as missing.
qint64 integerOf(const Json& body, const char* key)
{
    const auto it = body.find(key);
    if (it == body.end())
        return 0;
    const std::optional<qint64> value = JsonText::integer<qint64>(*it);
    if (!value && it->is_number_integer())
        throw std::runtime_error(std::string("\"") + key + "\" is too large");
    return value.value_or(0);
}

// A missing key and a value that is not a string both give an empty text, which callers test for.
QString bodyTextOf(const Json& body, const char* key)
{
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Opens the file anew for each part, so parts read at the same time do not share a position. A
// failure gives fewer bytes than asked for, which uploadPart detects by the length.
QByteArray readPart(const QString& path, qint64 offset, qint64 length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return QByteArray();
    return file.read(length);
}
} // namespace

// Sends one slice of the file. A failure comes back in the outcome instead of being thrown, so
// that uploadFile can wait for every part of a batch before it gives up.
QCoro::Task<BaiduDiskManager::PartOutcome> BaiduDiskManager::uploadPart(QString localPath, QString remotePath,
    QString uploadId, qint64 index, qint64 offset, qint64 length, std::function<void(qint64)> done)
{
    PartOutcome outcome;
    try {
        // Read only when its request is made, off the event loop.
        const QByteArray bytes = co_await QtConcurrent::run(readPart, localPath, offset, length);
        // Also catches a file that has become shorter since its digests were made.
        if (bytes.size() != length)
            throw std::runtime_error(QStringLiteral("part %1 could not be read").arg(index).toStdString());
        DriveRestClient::Params query;
        query.append(qMakePair(QStringLiteral("method"), QStringLiteral("upload")));
        query.append(qMakePair(QStringLiteral("type"), QStringLiteral("tmpfile")));
        // The upload host reads the path once more decoded than the API host.
        query.append(qMakePair(QStringLiteral("path"), QString::fromLatin1(QUrl::toPercentEncoding(remotePath))));
        query.append(qMakePair(QStringLiteral("uploadid"), uploadId));
        query.append(qMakePair(QStringLiteral("partseq"), QString::number(index)));
        const DriveReply reply = co_await uploadClient.postFile(
            UploadPath, query, QStringLiteral("file"), remotePath.section(QLatin1Char('/'), -1), bytes);
        if (!reply.ok)
            throw std::runtime_error(reply.error.toStdString());
        // The md5 the drive reports for the part. uploadFile puts these in the list that completes
        // the file, so a part without one cannot be used.
        outcome.md5 = bodyTextOf(reply.body, "md5");
        if (outcome.md5.isEmpty())
            throw std::runtime_error(QStringLiteral("part %1: the reply has no md5").arg(index).toStdString());
        outcome.ok = true;
        // Called only for an accepted part, which keeps failed ones out of the progress.
        if (done)
            done(length);
    } catch (const std::exception& e) {
        outcome.error = QString::fromUtf8(e.what());
    }
    co_return outcome;
}

// Uploads in four steps: digests of the file, a pre-create that yields an upload id, the parts in
// batches, and a create that joins them. The id and the list of part md5s tie the steps together.
// Returns the stored file's entry, whose name may differ from the one asked for.
QCoro::Task<std::optional<DriveFileEntry>> BaiduDiskManager::uploadFile(
    QString localPath, Progress progress, QString remotePath, QString* error, std::optional<UploadDigests> known)
{
    try {
        const QFileInfo info(localPath);
        if (!info.isFile())
            throw std::runtime_error("不支持的类型");
        // Read at each step, not through a lambda: g++ 12 mishandles a
        // coroutine's locals captured by reference.
        const std::shared_ptr<kolvane::drive::DriveCancellation> cancellation = manageFileClient.cancellation();
        // The same part size must be used for the digests and for cutting the parts, so it is read
        // once and kept for the whole upload.
        const qint64 partSize = UploadDigests::partSizeFor(GlobalData::baiduDiskVipType);
        QString why;
        std::optional<UploadDigests> digests = std::move(known);
        // Digests from the caller are used only if the size and the number of blocks still fit. A
        // file that has grown, or digests cut with a part size giving another count, lead to a new
        // computation.
        if (!digests || digests->size != info.size()
            || digests->blockList.size() != UploadDigests::partCount(digests->size, partSize)) {
            QFuture<std::optional<UploadDigests>> hashing
                = QtConcurrent::run(&UploadDigests::compute, localPath, partSize, &why);
            digests = co_await hashing;
        }
        if (!digests)
            throw std::runtime_error(QStringLiteral("%1 cannot be read: %2").arg(localPath, why).toStdString());

        DriveRestClient::Params query;
        query.append(qMakePair(QStringLiteral("method"), QStringLiteral("precreate")));
        DriveRestClient::Params form;
        form.append(qMakePair(QStringLiteral("path"), remotePath));
        form.append(qMakePair(QStringLiteral("autoinit"), QStringLiteral("1")));
        form.append(qMakePair(QStringLiteral("rtype"), QStringLiteral("1")));
        form.append(qMakePair(QStringLiteral("size"), QString::number(digests->size)));
        form.append(qMakePair(QStringLiteral("isdir"), QStringLiteral("0")));
        // One digest per block, from the local file; the create step sends the md5s the drive
        // answered with instead.
        form.append(qMakePair(QStringLiteral("block_list"), jsonList(digests->blockList)));
        form.append(qMakePair(QStringLiteral("content-md5"), digests->contentMd5));
        form.append(qMakePair(QStringLiteral("slice-md5"), digests->sliceMd5));
        form.append(qMakePair(QStringLiteral("local_ctime"), timeText()));
        form.append(qMakePair(QStringLiteral("local_mtime"), timeText()));
        const DriveReply precreate = co_await manageFileClient.postForm(FilePath, query, form);
        if (!precreate.ok)
            throw std::runtime_error(precreate.error.toStdString());
        // Each part and the final create name this id, so without it there is no point in sending
        // any data.
        const QString uploadId = bodyTextOf(precreate.body, "uploadid");
        if (uploadId.isEmpty())
            throw std::runtime_error("the pre-create reply has no uploadid");

        if (progress)
            progress(0, true);
        const qint64 parts = UploadDigests::partCount(digests->size, partSize);
        QStringList md5s;
        // Shared by the copies of onPart that the parts hold, so that each adds to one sum. The
        // sum grows with each finished part, in whatever order they end.
        auto sent = std::make_shared<qint64>(0);
        const qint64 total = digests->size;
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
        auto onPart = [sent, total, progress](qint64 length) {
            *sent += length;
            if (progress && total > 0)
                progress(static_cast<double>(*sent) / static_cast<double>(total), true);
        };
        // Parts go in batches of at most MaxPartsInFlight, which limits how many slices are in
        // memory. A batch must end before the next starts, and the cancellation is looked at
        // between them.
        for (qint64 first = 0; first < parts; first += MaxPartsInFlight) {
            if (cancellation && cancellation->isCancelled())
                throw std::runtime_error("the upload was stopped");
            std::vector<QCoro::Task<PartOutcome>> running;
            const qint64 last = std::min(parts, first + MaxPartsInFlight);
            for (qint64 i = first; i < last; ++i) {
                // For 10 MiB in parts of 4 MiB the offsets are 0, 4 and 8 MiB, and std::min cuts
                // the last part to 2 MiB.
                const qint64 offset = i * partSize;
                // A QCoro task starts running when it is made, so filling the vector sends the
                // batch side by side; the awaits below only collect the results.
                running.push_back(
                    uploadPart(localPath, remotePath, uploadId, i, offset, std::min(partSize, total - offset), onPart));
            }
            QString failed;
            // Awaiting by index keeps md5s in part order, whichever part finishes first. The loop
            // goes on after a failure so that no part is still using this object when the error is
            // thrown; the first failure is the one reported.
            for (auto& task : running) {
                const PartOutcome outcome = co_await task;
                if (!outcome.ok && failed.isEmpty())
                    failed = outcome.error;
                md5s.append(outcome.md5);
            }
            if (!failed.isEmpty())
                throw std::runtime_error(failed.toStdString());
        }

        DriveRestClient::Params createQuery;
        createQuery.append(qMakePair(QStringLiteral("method"), QStringLiteral("create")));
        DriveRestClient::Params createForm;
        createForm.append(qMakePair(QStringLiteral("path"), remotePath));
        createForm.append(qMakePair(QStringLiteral("size"), QString::number(total)));
        createForm.append(qMakePair(QStringLiteral("isdir"), QStringLiteral("0")));
        createForm.append(qMakePair(QStringLiteral("uploadid"), uploadId));
        createForm.append(qMakePair(QStringLiteral("rtype"), QStringLiteral("1")));
        createForm.append(qMakePair(QStringLiteral("block_list"), jsonList(md5s)));
        // The last point at which the upload can be stopped.
        if (cancellation && cancellation->isCancelled())
            throw std::runtime_error("the upload was stopped");
        // Once sent, create is not taken back: the drive may make the file
        // whatever becomes of the answer, and only the answer (or a look at
        // the destination) tells what the upload became.
        const DriveRestClient committing(manageFileClient.baseUrl(), accessToken);
        // This client was made without the cancellation, so a stop cannot cut off the request and
        // leave its result unknown.
        const DriveReply created = co_await committing.postForm(FilePath, createQuery, createForm);
        // -1 stands for no answer. Any other number is taken as the drive's refusal and goes
        // straight to the throw below.
        if (!created.ok && created.errorNumber == -1) {
            // No answer came: the file may be there all the same, under its
            // name or, beside another file of that name, the drive's new one.
            const QString absolute = remotePath.startsWith(QLatin1Char('/')) ? remotePath : QLatin1Char('/') + remotePath;
            QString unread;
            const QString folderPath = absolute.section(QLatin1Char('/'), 0, -2);
            const std::optional<QList<DriveFileEntry>> folder
                = co_await listFolderWith(committing, folderPath, &unread);
            if (!folder)
                LoggerManager::warning(QStringLiteral("查看百度网盘的上传目标失败：") + unread);
            // What the folder holds now, whatever the upload became.
            if (m_listings && folder)
                m_listings->keep(accessToken, folderPath, *folder);
            else if (m_listings)
                m_listings->forget(accessToken, folderPath);
            // Size and content must both match, under the wanted name or a numbered form of it. An
            // older file of that name with other content is therefore not taken for this upload.
            const std::optional<DriveFileEntry> there = folder
                ? sameContent(*folder, absolute.section(QLatin1Char('/'), -1), total, digests->contentMd5)
                : std::nullopt;
            if (there) {
                LoggerManager::info(QStringLiteral("上传的文件已在百度网盘：") + there->path);
                if (progress)
                    progress(1, false);
                co_return *there;
            }
        }
        if (!created.ok)
            throw std::runtime_error(created.error.toStdString());
        if (progress)
            progress(1, false);

        // Built from the reply, not from the request. The name is cut from the returned path
        // because the drive may have renamed the file, and the single ctime and mtime fill both
        // the server and the local fields.
        DriveFileEntry entry;
        entry.fsId = integerOf(created.body, "fs_id");
        entry.path = bodyTextOf(created.body, "path");
        entry.serverFilename = entry.path.section(QLatin1Char('/'), -1);
        entry.size = integerOf(created.body, "size");
        entry.md5 = bodyTextOf(created.body, "md5");
        entry.category = integerOf(created.body, "category");
        entry.isdir = integerOf(created.body, "isdir");
        entry.serverCtime = entry.localCtime = integerOf(created.body, "ctime");
        entry.serverMtime = entry.localMtime = integerOf(created.body, "mtime");
        // 0 and an empty path are what the readers above give for missing fields; such an entry
        // could not be found again.
        if (entry.fsId == 0 || entry.path.isEmpty())
            throw std::runtime_error("the create reply has no fs_id or path");
        // Adds the new file to the kept listing, so that a later look at the folder finds it
        // without a request.
        if (m_listings)
            m_listings->add(accessToken, entry);
        co_return entry;
    } catch (const std::exception& e) {
        if (error)
            *error = scrubbed(QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

namespace {
// A half of a pair that is already on the drive, as an upload would answer.
QCoro::Task<std::optional<DriveFileEntry>> alreadyThere(DriveFileEntry entry, BaiduDiskManager::Progress progress)
{
    // Reports this half as complete, otherwise the average of the pair would never reach 1.
    if (progress)
        progress(1, false);
    co_return entry;
}
} // namespace

// Stores a picture and its compressed copy under one name in two parallel folders, and returns
// both or null. With lookFirst the folders are read beforehand, and a half that is already there
// is not sent again, so a failed attempt can be repeated. Without it both halves are uploaded
// unasked.
QCoro::Task<std::shared_ptr<BaiduImageFile>> BaiduDiskManager::uploadOrderImage(BaiduImageDirType type,
    QString localFile, QString dirName, std::optional<QString> fileName, Progress onUploadProgress, bool lookFirst,
    PairReport* report)
{
    try {
        if (!isAcceptableOrderDirName(dirName))
            throw std::runtime_error("the order folder name is not a plain folder name");
        const QString name = fileName ? *fileName : QFileInfo(localFile).fileName();
        if (SafeFileName::check(name).isEmpty())
            throw std::runtime_error("the picture's name is not a plain file name");
        const QString folder = BaiduImageDir::folderName(type);
        // These paths have no leading slash: listFolder gets one added at the call, and uploadFile
        // adds it where it needs one.
        const QString base = QStringLiteral("apps/Ostrela/") + dirName;
        const QString pictureFolder = base + QStringLiteral("/原图/") + folder;
        const QString copyFolder = base + QStringLiteral("/压缩/") + folder;
        const QString picturePath = pictureFolder + QLatin1Char('/') + name;
        // An empty picture is no picture: the drive would keep an empty file.
        const qint64 pictureSize = QFileInfo(localFile).size();
        if (pictureSize <= 0)
            throw std::runtime_error(QStringLiteral("%1 is empty or cannot be read").arg(localFile).toStdString());
        // Read once: the content tells this picture from another of its name,
        // and the upload sends the same digests.
        const qint64 partSize = UploadDigests::partSizeFor(GlobalData::baiduDiskVipType);
        QString unreadable;
        QFuture<std::optional<UploadDigests>> hashing
            = QtConcurrent::run(&UploadDigests::compute, localFile, partSize, &unreadable);
        const std::optional<UploadDigests> pictureDigests = co_await hashing;
        if (!pictureDigests)
            throw std::runtime_error(QStringLiteral("%1 cannot be read: %2").arg(localFile, unreadable).toStdString());
        // The report is filled in as facts become known, so the caller has the digest even when a
        // later step fails.
        if (report)
            report->contentMd5 = pictureDigests->contentMd5;

        std::optional<DriveFileEntry> pictureThere;
        bool nameTaken = false;
        if (lookFirst) {
            QString error;
            const std::optional<QList<DriveFileEntry>> stored
                = co_await listFolder(QLatin1Char('/') + pictureFolder, &error, true);
            if (!stored)
                throw std::runtime_error(QStringLiteral("the order folder cannot be read: %1").arg(error).toStdString());
            // The picture is there whatever name it was stored under: a
            // second copy of it would be a second picture of the order.
            const bool anyName = true;
            pictureThere = sameContent(*stored, name, pictureSize, pictureDigests->contentMd5, anyName);
            // Any entry of that name counts, whatever it contains. It matters only if the picture
            // itself was not found, for then the name belongs to something else.
            nameTaken = std::any_of(stored->cbegin(), stored->cend(),
                // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): not a coroutine: a predicate
                [&name](const DriveFileEntry& entry) { return entry.fileName() == name; });
        }
        if (report)
            report->foundThere = pictureThere.has_value();

        // Without a compressor the picture itself serves as its copy. An unchanged path is also
        // the sign that there is no temporary file to remove.
        QString copyFile = localFile;
        QString notWritten;
        if (compressImage)
            copyFile = co_await compressImage(localFile, &notWritten);
        if (!notWritten.isEmpty()) {
            // The whole picture is no compressed copy: nothing goes.
            if (report)
                report->copyFailure = notWritten;
            throw std::runtime_error(QStringLiteral("压缩图无法写入：%1").arg(notWritten).toStdString());
        }
        // Tested before either upload starts, so that an empty copy does not leave a picture alone
        // on the drive.
        if (QFileInfo(copyFile).size() <= 0) {
            if (copyFile != localFile)
                PrivateTempFolder::removeFolderOf(copyFile);
            throw std::runtime_error("the compressed copy is empty");
        }

        // Shared by both halves' callbacks. With the picture at 0.5 and the copy at 0.25 the
        // caller is told 0.375, still running as long as either half is.
        auto state = std::make_shared<PairProgress>();
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
        auto halfProgress = [state, onUploadProgress](int half) {
            // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
            return [state, onUploadProgress, half](double fraction, bool running) {
                state->fractions[half] = fraction;
                state->running[half] = running;
                if (onUploadProgress)
                    onUploadProgress(
                        (state->fractions[0] + state->fractions[1]) / 2, state->running[0] || state->running[1]);
            };
        };
        QString pictureError;
        QString copyError;
        std::optional<DriveFileEntry> picture;
        std::optional<DriveFileEntry> copy;
        // Another picture holds the name: the drive names this one anew, and
        // its copy takes that name, so the two go one after the other.
        const bool renamed = !pictureThere && nameTaken;
        if (renamed) {
            QCoro::Task<std::optional<DriveFileEntry>> pictureUpload
                = uploadFile(localFile, halfProgress(0), picturePath, &pictureError, pictureDigests);
            // Must finish first, because the name the drive chose decides the copy's path. If it
            // fails, the block below is skipped and pictureError is reported at the end.
            picture = co_await pictureUpload;
        }
        if (!renamed || picture) {
            // The copy takes the name the picture really has: that of the one found, else of the
            // one just uploaded, else the name asked for.
            const QString copyName = pictureThere ? pictureThere->fileName() : picture ? picture->fileName() : name;
            const QString copyPath = copyFolder + QLatin1Char('/') + copyName;
            std::optional<DriveFileEntry> copyThere;
            std::optional<UploadDigests> copyDigests;
            if (lookFirst) {
                QString error;
                const std::optional<QList<DriveFileEntry>> stored
                    = co_await listFolder(QLatin1Char('/') + copyFolder, &error, true);
                if (!stored) {
                    copyError = QStringLiteral("the copy folder cannot be read: %1").arg(error);
                } else if (pictureThere) {
                    // When the picture was already there, a file of its name in the copy folder
                    // counts as its copy without comparing content.
                    for (const DriveFileEntry& entry : *stored) {
                        if (!entry.isFolder() && entry.fileName() == copyName)
                            copyThere = entry;
                    }
                } else {
                    // The picture is new here, so a file in the copy folder counts only if its
                    // content and its exact name agree; equal content under a numbered name would
                    // leave the pair with two names. The digests are handed on to the upload.
                    QFuture<std::optional<UploadDigests>> copyHashing
                        = QtConcurrent::run(&UploadDigests::compute, copyFile, partSize, &copyError);
                    copyDigests = co_await copyHashing;
                    if (copyDigests) {
                        const std::optional<DriveFileEntry> same
                            = sameContent(*stored, copyName, copyDigests->size, copyDigests->contentMd5);
                        if (same && same->fileName() == copyName)
                            copyThere = same;
                    }
                }
            }
            // An unreadable copy folder or failed digests stop the pair here, so neither half is
            // sent for a copy that cannot be placed.
            if (copyError.isEmpty()) {
                // Both tasks are made before the first await and so run side by side. In the
                // renamed case the picture has been uploaded above, and alreadyThere only repeats
                // its entry.
                QCoro::Task<std::optional<DriveFileEntry>> pictureUpload = pictureThere
                    ? alreadyThere(*pictureThere, halfProgress(0))
                    : renamed ? alreadyThere(*picture, halfProgress(0))
                              : uploadFile(localFile, halfProgress(0), picturePath, &pictureError, pictureDigests);
                QCoro::Task<std::optional<DriveFileEntry>> copyUpload = copyThere
                    ? alreadyThere(*copyThere, halfProgress(1))
                    : uploadFile(copyFile, halfProgress(1), copyPath, &copyError, copyDigests);
                picture = co_await pictureUpload;
                copy = co_await copyUpload;
            }
        }
        // The copy served this upload alone.
        if (copyFile != localFile)
            PrivateTempFolder::removeFolderOf(copyFile);
        // One half is not enough. The half that did get through stays on the drive, where a new
        // call with lookFirst can find it. The message gives the state of each.
        if (!picture || !copy)
            throw std::runtime_error((QStringLiteral("原图：") + (picture ? QStringLiteral("ok") : pictureError)
                + QStringLiteral("；压缩：") + (copy ? QStringLiteral("ok") : copyError))
                                         .toStdString());
        // Different names are no failure, as both files are stored: the drive may have renamed the
        // copy if its name was taken.
        if (copy->fileName() != picture->fileName())
            LoggerManager::warning(QStringLiteral("订单图片与压缩图的名称不同：") + picture->path + QLatin1Char(' ')
                + copy->path);
        // Only the drive's part: the caller records the picture with its order.
        LoggerManager::info(QStringLiteral("订单图片已存入百度网盘：") + picture->path);
        // The copy comes first and the picture second.
        co_return std::make_shared<BaiduImageFile>(*copy, picture);
    } catch (const std::exception& e) {
        LoggerManager::error(QStringLiteral("上传订单图片失败：") + scrubbed(QString::fromUtf8(e.what())));
        co_return std::shared_ptr<BaiduImageFile>();
    }
}

// Brings a file from the cache or the drive to the path the user chose, with the seller's
// watermark if asked for. The download goes to a private folder first, and the destination is
// written only after the transfer is complete and has not been stopped.
QCoro::Task<bool> BaiduDiskManager::downloadBaiduDiskFileToLocal(DriveFileEntry entry, bool needWatermark,
    Progress progress, QString destination, qint64 sellerId, DestinationFile::Existing existing, QString* savedAs,
    QString* error)
{
    // Declared outside the try so that the catch can remove the folder. It stays empty when the
    // cache supplies the file, which is how the steps below tell their own download from the
    // cache's file.
    QString temporary;
    // What truly arrived: a failure reports this, never a full share.
    auto arrived = std::make_shared<double>(0.0);
    try {
        QString source;
        if (const std::optional<QString> cached = PictureCache::cached(entry)) {
            source = *cached;
        } else {
            QList<qint64> ids;
            ids.append(entry.fsId);
            const std::optional<Json> metas = co_await getFileMetas(ids);
            if (!metas || metas->empty() || !(*metas)[0].is_object())
                throw std::runtime_error("the drive gave no metadata for the file");
            const Json& first = (*metas)[0];
            // bodyTextOf gives an empty text for a missing field, so one test covers missing and
            // unusable values.
            const QString link = bodyTextOf(first, "dlink");
            const QString name = SafeFileName::check(bodyTextOf(first, "filename"));
            if (link.isEmpty() || name.isEmpty())
                throw std::runtime_error("the metadata has no download address or usable file name");
            const QString folder = PrivateTempFolder::makeUnique();
            if (folder.isEmpty())
                throw std::runtime_error("no private temporary folder");
            temporary = folder + QLatin1Char('/') + name;
            // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
            auto report = [progress, arrived](qint64 received, qint64 total) {
                // Without a length the share is unknown: 0 until the end.
                *arrived = total > 0 ? static_cast<double>(received) / static_cast<double>(total) : 0.0;
                if (progress)
                    progress(*arrived, true);
            };
            const DriveReply reply = co_await getInfoClient.download(link, temporary, report);
            if (!reply.ok)
                throw std::runtime_error(reply.error.toStdString());
            *arrived = 1;
            if (progress)
                progress(1, false);
            source = temporary;
        }

        // Stopped while it arrived (the task removed, the account gone): nothing is put in place.
        if (kolvane::network::TransferCancellation::stopped(getInfoClient.cancellation()))
            throw std::runtime_error("the download was stopped");
        DestinationFile::Outcome placed;
        if (needWatermark && addWatermark) {
            // Read on a worker and in one piece, since the watermark is drawn on the bytes of the
            // whole picture.
            QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(readWhole, source);
            const std::optional<QByteArray> bytes = co_await reading;
            if (!bytes)
                throw std::runtime_error(QStringLiteral("cannot read %1").arg(source).toStdString());
            QString why;
            const std::optional<QByteArray> marked = co_await addWatermark(*bytes, sellerId, &why);
            if (!marked) {
                if (!temporary.isEmpty())
                    LoggerManager::error(QStringLiteral("添加水印失败：") + entry.path);
                // The bare picture is not saved in its place; the reason goes to the user.
                throw std::runtime_error(
                    (why.isEmpty() ? QStringLiteral("the watermark could not be added") : why).toStdString());
            }
            QFuture<DestinationFile::Outcome> writing = QtConcurrent::run(&DestinationFile::writeWhole, *marked, destination, existing);
            placed = co_await writing;
        } else {
            QFuture<DestinationFile::Outcome> copying = QtConcurrent::run(copyWhole, source, destination, existing);
            placed = co_await copying;
        }
        if (!placed.ok)
            throw std::runtime_error(placed.error.toStdString());
        // Only a file downloaded by this call is deleted, and off the event loop; a cached file
        // stays for its next use.
        if (!temporary.isEmpty()) {
            QFuture<bool> removing = QtConcurrent::run(removeDownloaded, temporary);
            co_await removing;
        }
        PrivateTempFolder::removeFolderOf(temporary);
        // May differ from `destination`, when a file of that name was there and both are kept.
        if (savedAs)
            *savedAs = placed.path;
        if (progress)
            progress(1, false);
        // The last word is the disk's: the file must exist at the place reported.
        co_return QFileInfo(placed.path).isFile();
    } catch (const std::exception& e) {
        PrivateTempFolder::removeFolderOf(temporary);
        // Scrubbed once and used for both the caller and the log, so neither shows a registered
        // secret.
        const QString reason = scrubbed(QString::fromUtf8(e.what()));
        if (error)
            *error = reason;
        LoggerManager::error(QStringLiteral("下载百度网盘文件到相册失败：") + reason);
        // Ends the progress with running false. If 30 of 120 MB had come in, the caller is told
        // 0.25; a failure after the whole file arrived gives 1.
        if (progress)
            progress(*arrived, false);
        co_return false;
    }
}
