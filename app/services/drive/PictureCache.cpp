#include "services/drive/PictureCache.h"

#include "services/core/LogRedactor.h"
#include "services/drive/BaiduDiskManager.h"
#include "services/drive/HiveServe.h"

#include <QCryptographicHash>
#include <QDir>

using Json = nlohmann::ordered_json;

QString PictureCache::keyFor(const QString& drivePath) { return BaiduDiskManager::CacheKeyPrefix + drivePath; }

QString PictureCache::localPathFor(const QString& drivePath)
{
    const QString name = drivePath.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString extension = dot >= 0 ? name.mid(dot) : QString();
    // Only a plain extension is kept on the local name.
    for (qsizetype i = 1; i < extension.size(); ++i) {
        if (!extension.at(i).isLetterOrNumber() || extension.at(i).unicode() > 127) {
            extension.clear();
            break;
        }
    }
    const QByteArray digest = QCryptographicHash::hash(drivePath.toUtf8(), QCryptographicHash::Md5).toHex();
    return HiveServe::folder() + QLatin1Char('/') + QString::fromLatin1(digest) + extension;
}

QCoro::Task<std::optional<QString>> PictureCache::getImagePath(
    std::shared_ptr<BaiduDiskManager> manager, DriveFileEntry item, QString* error)
{
    const QString key = keyFor(item.path);
    if (const std::optional<QString> cached = HiveServe::lookup(key))
        co_return cached;
    try {
        if (!manager)
            throw std::runtime_error("no drive handle");
        QList<qint64> ids;
        ids.append(item.fsId);
        const std::optional<Json> metas = co_await manager->getFileMetas(ids);
        if (!metas || metas->empty() || !(*metas)[0].is_object() || !(*metas)[0].contains("dlink")
            || !(*metas)[0]["dlink"].is_string())
            throw std::runtime_error("the drive gave no download address");
        const QString local = localPathFor(item.path);
        QDir().mkpath(HiveServe::folder());
        const kolvane::drive::DriveReply reply = co_await manager->getInfoClient.download(
            QString::fromStdString((*metas)[0]["dlink"].get<std::string>()), local);
        if (!reply.ok)
            throw std::runtime_error(reply.error.toStdString());
        HiveServe::CachedImage entry;
        entry.key = key;
        entry.path = local;
        if (!HiveServe::put(HiveServe::EverlastingBox, entry))
            throw std::runtime_error("the picture box did not take the entry");
        co_return local;
    } catch (const std::exception& e) {
        if (error)
            *error = QStringLiteral("Failed to download image: ") + LogRedactor::scrub(QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}
