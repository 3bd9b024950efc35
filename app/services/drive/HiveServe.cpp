/*
 * Keeps an index of cached pictures in two SQLite databases, each row pairing a key with the path
 * of a file on disk. init has to open both boxes first; until then reads find nothing and writes
 * answer false. Every access fetches its connection by box name through openedBox, so no handle is
 * held between calls. lookup searches both boxes, while init trims only the ordinary one to its
 * size limit.
 */
#include "services/drive/HiveServe.h"

#include "services/core/LoggerManager.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <algorithm>

namespace {
bool openBox(const QString& name, QString* error)
{
    // A box that is already open is kept, so a repeated init does not replace its connection.
    if (QSqlDatabase::contains(name) && QSqlDatabase::database(name).isOpen())
        return true;
    QSqlDatabase box = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    box.setDatabaseName(HiveServe::folder() + QLatin1Char('/') + name + QStringLiteral(".sqlite"));
    QString why;
    if (!box.open()) {
        why = box.lastError().text();
    } else {
        QSqlQuery create(box);
        if (!create.exec(
                QStringLiteral("CREATE TABLE IF NOT EXISTS cached_images (key TEXT PRIMARY KEY, path TEXT NOT NULL)")))
            why = create.lastError().text();
    }
    if (why.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(name, why);
    // The handle must let go of the connection before removeDatabase, which expects none in use;
    // the query above ended with its block. Removing it also keeps openedBox from handing out a
    // box whose table could not be created.
    box = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    return false;
}

std::optional<QSqlDatabase> openedBox(const QString& name)
{
    if (!QSqlDatabase::contains(name))
        return std::nullopt;
    // With false, Qt does not open a closed connection on the way, so the isOpen test sees its
    // real state.
    QSqlDatabase box = QSqlDatabase::database(name, false);
    if (!box.isOpen())
        return std::nullopt;
    return box;
}
} // namespace

QString HiveServe::folder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

QCoro::Task<bool> HiveServe::init(QString* error)
{
    QDir().mkpath(folder());
    // The second box is tried only when the first opened, so `error` names the one that failed.
    if (!openBox(OrdinaryBox, error) || !openBox(EverlastingBox, error))
        co_return false;
    // Runs on beside the rest of the start-up.
    manageStorage(OrdinaryBox, static_cast<qint64>(m_limitMiB) * 1024 * 1024);
    LoggerManager::info(QStringLiteral("HiveServe: the picture boxes are open"));
    co_return true;
}

std::optional<HiveServe::CachedImage> HiveServe::get(const QString& box, const QString& key)
{
    const auto db = openedBox(box);
    if (!db)
        return std::nullopt;
    QSqlQuery query(*db);
    query.prepare(QStringLiteral("SELECT key, path FROM cached_images WHERE key = ?"));
    query.addBindValue(key);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return CachedImage { query.value(0).toString(), query.value(1).toString() };
}

bool HiveServe::put(const QString& box, const CachedImage& entry)
{
    const auto db = openedBox(box);
    if (!db)
        return false;
    QSqlQuery query(*db);
    // The key is the primary key, so a second put replaces the path; the file the old row pointed
    // to is not deleted.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO cached_images (key, path) VALUES (?, ?)"));
    query.addBindValue(entry.key);
    query.addBindValue(entry.path);
    return query.exec();
}

bool HiveServe::remove(const QString& box, const QString& key)
{
    const auto db = openedBox(box);
    if (!db)
        return false;
    QSqlQuery query(*db);
    query.prepare(QStringLiteral("DELETE FROM cached_images WHERE key = ?"));
    query.addBindValue(key);
    return query.exec();
}

QStringList HiveServe::keys(const QString& box)
{
    QStringList out;
    const auto db = openedBox(box);
    if (!db)
        return out;
    QSqlQuery query(*db);
    if (!query.exec(QStringLiteral("SELECT key FROM cached_images")))
        return out;
    while (query.next())
        out.append(query.value(0).toString());
    // By character codes, whatever the database's collation.
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return out;
}

std::optional<QString> HiveServe::lookup(const QString& key)
{
    // The everlasting box wins when both hold the key. A row whose file is gone counts as a miss,
    // and the search goes on to the next box.
    for (const QString& box : { EverlastingBox, OrdinaryBox }) {
        const std::optional<CachedImage> entry = get(box, key);
        if (entry && QFileInfo(entry->path).isFile())
            return entry->path;
    }
    return std::nullopt;
}

double HiveServe::calculateStorageSize(const QString& box)
{
    double total = 0;
    for (const QString& key : keys(box)) {
        const std::optional<CachedImage> entry = get(box, key);
        const QFileInfo file(entry ? entry->path : QString());
        if (entry && file.isFile())
            total += static_cast<double>(file.size());
    }
    return total;
}

// Deletes files and their rows in key order, not by age or use, until the total fits the limit.
// With a limit of 100 bytes and files a (60), b (30) and c (40), the total of 130 drops to 70 once
// a is gone, and b and c stay.
QCoro::Task<> HiveServe::manageStorage(QString box, qint64 limitBytes)
{
    try {
        double total = calculateStorageSize(box);
        const QStringList sorted = keys(box);
        for (const QString& key : sorted) {
            if (total <= static_cast<double>(limitBytes))
                break;
            const std::optional<CachedImage> entry = get(box, key);
            if (!entry)
                continue;
            QFileInfo file(entry->path);
            // A missing file was not counted in the total either, so nothing may be subtracted for
            // it.
            if (!file.isFile())
                continue;
            total -= static_cast<double>(file.size());
            QFile::remove(entry->path);
            remove(box, key);
        }
    } catch (const std::exception& e) {
        LoggerManager::error(
            QStringLiteral("HiveServe: the trim of %1 stopped: %2").arg(box, QString::fromUtf8(e.what())));
    }
    co_return;
}

void HiveServe::closeForTest()
{
    for (const QString& name : { OrdinaryBox, EverlastingBox }) {
        if (QSqlDatabase::contains(name)) {
            // The temporary handle is gone by the end of this statement, which leaves the
            // connection free to be removed.
            QSqlDatabase::database(name).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
}
