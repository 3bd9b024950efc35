/*
 * Finds the local copy of a drive picture and downloads it when no usable copy is recorded.
 * getImagePath asks cached first; on a miss it gets a download address by file id, saves the file
 * under the name localPathFor builds and records it in the everlasting box. Entries are keyed by
 * drive path alone, while the file name also carries the file id, so comparing names tells whether
 * an entry belongs to this drive file.
 */
#include "services/drive/PictureCache.h"

#include "services/core/LogRedactor.h"
#include "services/drive/BaiduDiskManager.h"
#include "services/drive/HiveServe.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using Json = nlohmann::ordered_json;

namespace {
// A file this cache wrote itself: directly in its folder, named by a digest.
bool cacheOwned(const QString& localPath)
{
    const QFileInfo file(localPath);
    if (QDir(file.absolutePath()) != QDir(HiveServe::folder()))
        return false;
    const QString name = file.fileName();
    if (name.size() < 32)
        return false;
    // Only the first 32 characters are tested, as lower-case hex, so a digest name passes with or
    // without the id part after it, while a name such as "holiday.jpg" does not.
    for (qsizetype i = 0; i < 32; ++i) {
        const char16_t c = name.at(i).unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}
} // namespace

QString PictureCache::keyFor(const QString& drivePath) { return BaiduDiskManager::CacheKeyPrefix + drivePath; }

QString PictureCache::localPathFor(const DriveFileEntry& item)
{
    const QString name = item.path.section(QLatin1Char('/'), -1);
    // The last dot counts: "a.tar.gz" gives ".gz", and "photo.jp g" ends with no extension because
    // the space is refused below.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString extension = dot >= 0 ? name.mid(dot) : QString();
    // Only a plain extension is kept on the local name.
    for (qsizetype i = 1; i < extension.size(); ++i) {
        if (!extension.at(i).isLetterOrNumber() || extension.at(i).unicode() > 127) {
            extension.clear();
            break;
        }
    }
    const QByteArray digest = QCryptographicHash::hash(item.path.toUtf8(), QCryptographicHash::Md5).toHex();
    return HiveServe::folder() + QLatin1Char('/') + QString::fromLatin1(digest) + QLatin1Char('-')
        + QString::number(item.fsId) + extension;
}

std::optional<QString> PictureCache::cached(const DriveFileEntry& item)
{
    const QString key = keyFor(item.path);
    // The stored name must match in full, so an entry for the same path but another file id counts
    // as a miss.
    const QString wanted = QFileInfo(localPathFor(item)).fileName();
    for (const QString& box : { HiveServe::EverlastingBox, HiveServe::OrdinaryBox }) {
        const std::optional<HiveServe::CachedImage> entry = HiveServe::get(box, key);
        if (entry && QFileInfo(entry->path).fileName() == wanted && QFileInfo(entry->path).isFile())
            return entry->path;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> PictureCache::getImagePath(
    std::shared_ptr<BaiduDiskManager> manager, DriveFileEntry item, QString* error)
{
    if (const std::optional<QString> hit = cached(item))
        co_return hit;
    const QString key = keyFor(item.path);
    try {
        if (!manager)
            throw std::runtime_error("no drive handle");
        QList<qint64> ids;
        ids.append(item.fsId);
        const std::optional<Json> metas = co_await manager->getFileMetas(ids);
        if (!metas || metas->empty() || !(*metas)[0].is_object() || !(*metas)[0].contains("dlink")
            || !(*metas)[0]["dlink"].is_string())
            throw std::runtime_error("the drive gave no download address");
        const QString local = localPathFor(item);
        QDir().mkpath(HiveServe::folder());
        const kolvane::drive::DriveReply reply = co_await manager->getInfoClient.download(
            QString::fromStdString((*metas)[0]["dlink"].get<std::string>()), local);
        // A failed download leaves here before the box is touched, so the earlier entry and its
        // file stay as they were.
        if (!reply.ok)
            throw std::runtime_error(reply.error.toStdString());
        // The picture the path held before: its file would never be read again.
        const std::optional<HiveServe::CachedImage> before = HiveServe::get(HiveServe::EverlastingBox, key);
        HiveServe::CachedImage entry;
        entry.key = key;
        entry.path = local;
        if (!HiveServe::put(HiveServe::EverlastingBox, entry))
            throw std::runtime_error("the picture box did not take the entry");
        // Runs only after the new entry is stored, so the box does not point at a deleted file if
        // put fails. The path comparison spares the file just downloaded when the old entry
        // already named it, and cacheOwned spares files kept elsewhere.
        if (before && before->path != local && cacheOwned(before->path))
            QFile::remove(before->path);
        co_return local;
    } catch (const std::exception& e) {
        if (error)
            *error = QStringLiteral("Failed to download image: ") + LogRedactor::scrub(QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}
