/*
 * Keeps chat values, unsent messages and drafts in three SQLite tables, whose primary keys pair
 * the user with a message or conversation id. The constructor opens a connection under a name of
 * its own; the other methods look it up by that name, prepare a statement and bind its values.
 * Writes are upserts, so a second write for the same key replaces the row's content. Reads turn a
 * failed query into the same empty result as a missing row. Qt ties a connection to the thread
 * that made it, so one store belongs on one thread.
 */
#include "platform/chat/net/ChatLocalStore.h"

#include "platform/json/JsonText.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QVariant>

#include <stdexcept>

// The random part of the name keeps two stores in one process from sharing, or removing, each
// other's connection.
ChatLocalStore::ChatLocalStore(const QString& path)
    : m_connection(QStringLiteral("chat-local-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // A file that cannot be opened, or whose tables cannot be made, falls through to the in-memory
    // database, and m_persistent stays false. An empty path goes there directly.
    m_persistent = !path.isEmpty() && open(path);
    if (!m_persistent && !open(QStringLiteral(":memory:")))
        qWarning("chat local values cannot be kept");
}

ChatLocalStore::~ChatLocalStore()
{
    {
        // The handle lives in its own block because removeDatabase expects no QSqlDatabase of that
        // connection to be left; without the block Qt warns that it is still in use. The false
        // means that a closed connection is not opened just to be closed.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QString ChatLocalStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/chat-local.sqlite");
}

bool ChatLocalStore::open(const QString& path)
{
    // On the second attempt, after a file has failed, the name is still registered. It is removed
    // first so that addDatabase starts afresh; the failed attempt's handle and query went out of
    // scope when that call returned.
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
    // SQLite creates a missing file but not a missing folder, so the folder is made first. The
    // in-memory name has none.
    if (path != QLatin1String(":memory:") && !QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    QSqlQuery create(db);
    // Success needs all three tables; the first failure stops the chain and makes open() false. IF
    // NOT EXISTS leaves the tables and rows of an earlier run as they are, so a column added to
    // this text does not reach an existing file.
    return create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS local_values ("
                                      "user_id TEXT NOT NULL, msg_id TEXT NOT NULL, data TEXT, int_value INTEGER, "
                                      "PRIMARY KEY (user_id, msg_id))"))
        && create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS unsent_messages ("
                                      "user_id TEXT NOT NULL, id TEXT NOT NULL, kept_at INTEGER NOT NULL, "
                                      "message TEXT NOT NULL, options TEXT NOT NULL, forward_of TEXT, "
                                      "PRIMARY KEY (user_id, id))"))
        && create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS unsent_drafts ("
                                      "user_id TEXT NOT NULL, conversation_id TEXT NOT NULL, draft TEXT, "
                                      "left_at INTEGER NOT NULL, PRIMARY KEY (user_id, conversation_id))"));
}

// One row is held per user and conversation, and a later call replaces both its text and its time.
// The stored left_at is what forgetDraft must be given to remove the row.
bool ChatLocalStore::keepDraft(const QString& userID, const QString& conversationID, const Draft& draft)
{
    if (userID.isEmpty() || conversationID.isEmpty())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("INSERT INTO unsent_drafts (user_id, conversation_id, draft, left_at) "
                                 "VALUES (?, ?, ?, ?) ON CONFLICT (user_id, conversation_id) DO UPDATE SET "
                                 "draft = excluded.draft, left_at = excluded.left_at"));
    query.addBindValue(userID);
    query.addBindValue(conversationID);
    // A null value stands for an emptied draft.
    query.addBindValue(draft.text ? QVariant(*draft.text) : QVariant(QMetaType(QMetaType::QString)));
    query.addBindValue(draft.leftAtMs);
    return query.exec();
}

// The time in the condition protects a newer draft. If the draft left at 1000 is being delivered
// and another is kept at 2000, forgetting with 1000 matches no row and the newer one stays. That
// still returns true: the result says that the statement ran, not that a row went.
bool ChatLocalStore::forgetDraft(const QString& userID, const QString& conversationID, qint64 leftAtMs)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(
        QStringLiteral("DELETE FROM unsent_drafts WHERE user_id = ? AND conversation_id = ? AND left_at = ?"));
    query.addBindValue(userID);
    query.addBindValue(conversationID);
    query.addBindValue(leftAtMs);
    return query.exec();
}

// Two kinds of nothing come back: no Draft at all when there is no row or the query fails, and a
// Draft without text when the row records an emptied draft.
std::optional<ChatLocalStore::Draft> ChatLocalStore::draft(const QString& userID, const QString& conversationID) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(
        QStringLiteral("SELECT draft, left_at FROM unsent_drafts WHERE user_id = ? AND conversation_id = ?"));
    query.addBindValue(userID);
    query.addBindValue(conversationID);
    if (!query.exec() || !query.next())
        return std::nullopt;
    Draft kept;
    if (!query.value(0).isNull())
        kept.text = query.value(0).toString();
    kept.leftAtMs = query.value(1).toLongLong();
    return kept;
}

QHash<QString, ChatLocalStore::Draft> ChatLocalStore::drafts(const QString& userID) const
{
    QHash<QString, Draft> kept;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT conversation_id, draft, left_at FROM unsent_drafts WHERE user_id = ?"));
    query.addBindValue(userID);
    if (!query.exec())
        return kept;
    while (query.next()) {
        Draft draft;
        // A NULL leaves text unset, so an emptied draft stays in the result and can be told from a
        // conversation with no entry.
        if (!query.value(1).isNull())
            draft.text = query.value(1).toString();
        draft.leftAtMs = query.value(2).toLongLong();
        kept.insert(query.value(0).toString(), draft);
    }
    return kept;
}

// The message and its options are stored as JSON text, under the id taken from the options. An
// empty user or id is refused, as nothing could address the row later.
bool ChatLocalStore::keepUnsent(const QString& userID, const Unsent& unsent)
{
    if (userID.isEmpty() || unsent.options.id.isEmpty())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Kept again (a resend): its place among the others stays.
    query.prepare(QStringLiteral("INSERT INTO unsent_messages (user_id, id, kept_at, message, options, forward_of) "
                                 "VALUES (?, ?, (SELECT COALESCE(MAX(kept_at), 0) + 1 FROM unsent_messages), ?, ?, ?) "
                                 "ON CONFLICT (user_id, id) DO UPDATE SET message = excluded.message, "
                                 "options = excluded.options, forward_of = excluded.forward_of"));
    // Values are bound by position: five for six columns, since kept_at comes from the subquery.
    query.addBindValue(userID);
    query.addBindValue(unsent.options.id);
    query.addBindValue(QString::fromStdString(unsent.message.toJson().dump()));
    query.addBindValue(QString::fromStdString(unsent.options.toJson().dump()));
    query.addBindValue(unsent.forwardOf);
    return query.exec();
}

// True also when no such row existed, so forgetting twice does no harm.
bool ChatLocalStore::forgetUnsent(const QString& userID, const QString& id)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("DELETE FROM unsent_messages WHERE user_id = ? AND id = ?"));
    query.addBindValue(userID);
    query.addBindValue(id);
    return query.exec();
}

QList<ChatLocalStore::Unsent> ChatLocalStore::unsent(const QString& userID) const
{
    QList<Unsent> kept;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral(
        "SELECT id, message, options, forward_of FROM unsent_messages WHERE user_id = ? ORDER BY kept_at"));
    query.addBindValue(userID);
    if (!query.exec())
        return kept;
    while (query.next()) {
        const auto message = JsonText::read(query.value(1).toString());
        const auto options = JsonText::read(query.value(2).toString());
        // Each record is read in its own try, so one that fails is skipped with a warning and the
        // rest still load. Its row stays in the table.
        try {
            if (!message || !options)
                throw std::runtime_error("not JSON");
            Unsent unsent { kolvane::chat::ChatMessage::fromJson(*message),
                kolvane::chat::ChatSendOptions::fromJson(*options), query.value(3).toString() };
            // The id inside the options must equal the row's key; otherwise a later forgetUnsent
            // with the options' id would miss this row.
            if (unsent.options.id != query.value(0).toString())
                throw std::runtime_error("another message");
            kept.append(unsent);
        } catch (const std::exception&) {
            qWarning("an unsent chat message kept on this device could not be read");
        }
    }
    return kept;
}

// Only the named column is written. After setData "x" and then setInt 5 on the same message, the
// row holds both; a column not yet set is NULL.
bool ChatLocalStore::put(const char* column, const QString& userID, const QString& msgID, const QVariant& value)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // The column name is one of this class's two constants; every value is bound.
    query.prepare(QStringLiteral("INSERT INTO local_values (user_id, msg_id, %1) VALUES (?, ?, ?) "
                                 "ON CONFLICT (user_id, msg_id) DO UPDATE SET %1 = excluded.%1")
                      .arg(QLatin1String(column)));
    query.addBindValue(userID);
    query.addBindValue(msgID);
    query.addBindValue(value);
    return query.exec();
}

// An invalid QVariant for a missing row or a failed query, and a null one for an unset column; the
// callers test isNull() and so treat them alike.
QVariant ChatLocalStore::get(const char* column, const QString& userID, const QString& msgID) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(
        QStringLiteral("SELECT %1 FROM local_values WHERE user_id = ? AND msg_id = ?").arg(QLatin1String(column)));
    query.addBindValue(userID);
    query.addBindValue(msgID);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0);
}

bool ChatLocalStore::setData(const QString& userID, const QString& msgID, const QString& data)
{
    return put("data", userID, msgID, data);
}

bool ChatLocalStore::setInt(const QString& userID, const QString& msgID, int value)
{
    return put("int_value", userID, msgID, value);
}

std::optional<QString> ChatLocalStore::data(const QString& userID, const QString& msgID) const
{
    const QVariant value = get("data", userID, msgID);
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

std::optional<int> ChatLocalStore::intValue(const QString& userID, const QString& msgID) const
{
    const QVariant value = get("int_value", userID, msgID);
    // The null test comes before the conversion, because toInt() would turn an unset value into 0,
    // which is also a number that can be stored.
    if (value.isNull())
        return std::nullopt;
    return value.toInt();
}
