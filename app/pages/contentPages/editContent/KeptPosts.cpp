/*
 * Stores unsaved post forms in a local SQLite table, one row per user and post, with the form
 * itself as JSON text. Each public operation gets its connection through store(), which opens the
 * database on first use and finds it again by name afterwards. Writing and reading go through the
 * same field table, so both agree on the JSON. Database errors are logged or come back as an empty
 * result, and a row whose text cannot be read stays in the table but is passed over.
 */
#include "pages/contentPages/editContent/KeptPosts.h"

#include "models/common/JsonRecord.h"
#include "platform/json/JsonText.h"
#include "services/core/LoggerManager.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace {
const QString Connection = QStringLiteral("kept-posts");

// The form of a post as it is kept; its id is the row's.
const JsonRecord<KeptPosts::Post>& postTable()
{
    using R = KeptPosts::Post;
    using T = JsonRecord<R>;
    // These names are the stored format: renaming one changes what is looked for in rows already
    // on the device.
    static const T t { T::required("title", &R::title), T::required("body", &R::body),
        T::required("singlePrice", &R::singlePrice), T::required("groupPrice", &R::groupPrice),
        T::required("pictures", &R::pictures) };
    return t;
}

bool openAt(const QString& path)
{
    // SQLite creates a missing file but not its directory; the in-memory name has no directory to
    // make.
    if (path != QLatin1String(":memory:") && !QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Connection);
    db.setDatabaseName(path);
    if (!db.open()) {
        LoggerManager::error(QStringLiteral("未保存的作品无法存到本机：") + db.lastError().text());
        // The handle must let go of the connection before removeDatabase, or Qt warns that it is
        // still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(Connection);
        return false;
    }
    QSqlQuery create(db);
    // The primary key is what the ON CONFLICT clause in keep() relies on. A table that already
    // exists is left as it is, so a column added here does not reach it.
    if (create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kept_posts (user_id INTEGER NOT NULL, "
                                   "content_id INTEGER NOT NULL, kept_at INTEGER NOT NULL, post TEXT NOT NULL, "
                                   "PRIMARY KEY (user_id, content_id))")))
        return true;
    LoggerManager::error(QStringLiteral("未保存的作品无法存到本机：") + create.lastError().text());
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(Connection);
    return false;
}

// Opened once in the run; in memory when the file cannot be used.
QSqlDatabase store()
{
    if (QSqlDatabase::contains(Connection))
        return QSqlDatabase::database(Connection, false);
    // Rows kept in memory last only as long as this connection.
    if (!openAt(KeptPosts::defaultPath()))
        openAt(QStringLiteral(":memory:"));
    return QSqlDatabase::database(Connection, false);
}

// The id comes from the caller because the JSON does not hold it. Text that does not parse and a
// record that throws both end in the warning and an empty result.
std::optional<KeptPosts::Post> read(const QString& text, qint64 contentId)
{
    const std::optional<nlohmann::ordered_json> json = JsonText::read(text);
    try {
        if (json) {
            KeptPosts::Post post = postTable().read(*json);
            post.contentId = contentId;
            return post;
        }
    } catch (const std::exception&) {
    }
    // Left where it is, untouched: it is offered no more.
    LoggerManager::warning(QStringLiteral("本机保存的未存作品无法读取：%1").arg(contentId));
    return std::nullopt;
}
} // namespace

QString KeptPosts::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/kept-posts.sqlite");
}

void KeptPosts::keep(qint64 userId, const Post& post)
{
    if (userId == 0)
        return;
    // kept_at is a counter, not a clock: the first row gets 0 + 1 = 1. With rows at 1 and 2,
    // keeping the first one again moves it to 3, behind the second.
    QSqlQuery query(store());
    // Kept again, it goes after the others, as the newest.
    query.prepare(QStringLiteral("INSERT INTO kept_posts (user_id, content_id, kept_at, post) "
                                 "VALUES (?, ?, (SELECT COALESCE(MAX(kept_at), 0) + 1 FROM kept_posts), ?) "
                                 "ON CONFLICT (user_id, content_id) DO UPDATE SET "
                                 "kept_at = excluded.kept_at, post = excluded.post"));
    query.addBindValue(userId);
    query.addBindValue(post.contentId);
    query.addBindValue(QString::fromStdString(postTable().write(post).dump()));
    if (!query.exec())
        LoggerManager::error(QStringLiteral("未保存的作品无法存到本机：") + query.lastError().text());
}

std::optional<qint64> KeptPosts::firstOf(qint64 userId)
{
    QSqlQuery query(store());
    query.prepare(QStringLiteral("SELECT content_id, post FROM kept_posts WHERE user_id = ? ORDER BY kept_at"));
    query.addBindValue(userId);
    if (!query.exec())
        return std::nullopt;
    // Goes from the oldest row to the newest, so an unreadable one does not hide a readable one
    // kept later. The parsed form is discarded; find() reads it again.
    while (query.next()) {
        const qint64 contentId = query.value(0).toLongLong();
        if (read(query.value(1).toString(), contentId))
            return contentId;
    }
    return std::nullopt;
}

std::optional<KeptPosts::Post> KeptPosts::find(qint64 userId, qint64 contentId)
{
    QSqlQuery query(store());
    query.prepare(QStringLiteral("SELECT post FROM kept_posts WHERE user_id = ? AND content_id = ?"));
    query.addBindValue(userId);
    query.addBindValue(contentId);
    // next() has to step onto the row before its value can be read; a failed query and a missing
    // row look the same to the caller.
    if (!query.exec() || !query.next())
        return std::nullopt;
    return read(query.value(0).toString(), contentId);
}

// Dropping a post that was not kept matches no row and is not an error.
void KeptPosts::drop(qint64 userId, qint64 contentId)
{
    QSqlQuery forget(store());
    forget.prepare(QStringLiteral("DELETE FROM kept_posts WHERE user_id = ? AND content_id = ?"));
    forget.addBindValue(userId);
    forget.addBindValue(contentId);
    if (!forget.exec())
        LoggerManager::error(QStringLiteral("本机保存的未存作品无法删除：") + forget.lastError().text());
}

void KeptPosts::resetForTest()
{
    QSqlQuery query(store());
    query.exec(QStringLiteral("DELETE FROM kept_posts"));
}

void KeptPosts::closeForTest()
{
    // Without this check, closing would first open a database through nothing but the lookup's
    // name.
    if (!QSqlDatabase::contains(Connection))
        return;
    {
        // The inner block destroys this handle before removeDatabase runs. The next store() call
        // then opens the database afresh.
        QSqlDatabase db = QSqlDatabase::database(Connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(Connection);
}
