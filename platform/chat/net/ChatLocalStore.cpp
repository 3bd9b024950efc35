#include "platform/chat/net/ChatLocalStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QVariant>

ChatLocalStore::ChatLocalStore(const QString& path)
    : m_connection(QStringLiteral("chat-local-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_persistent = !path.isEmpty() && open(path);
    if (!m_persistent && !open(QStringLiteral(":memory:")))
        qWarning("chat local values cannot be kept");
}

ChatLocalStore::~ChatLocalStore()
{
    {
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
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
    if (path != QLatin1String(":memory:") && !QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    QSqlQuery create(db);
    return create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS local_values ("
                                      "user_id TEXT NOT NULL, msg_id TEXT NOT NULL, data TEXT, int_value INTEGER, "
                                      "PRIMARY KEY (user_id, msg_id))"));
}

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
    if (value.isNull())
        return std::nullopt;
    return value.toInt();
}
