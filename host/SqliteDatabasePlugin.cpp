/*
 * Runs SQL on SQLite files, each open database being known to the caller by an integer handle.
 * "open" creates a Qt connection named after the handle, "execute" and "query" find it by that
 * name, and "close" or the destructor removes it. m_connections lists the names in use and is
 * consulted before Qt is asked for a connection.
 */
#include "SqliteDatabasePlugin.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Qt's connection names are shared by the whole process, hence the prefix: handle 3 becomes
// "kolvane-plugin-3".
QString connectionName(int handle) { return QStringLiteral("kolvane-plugin-%1").arg(handle); }

// Also executes the statement. The arguments are the handle, the SQL and the values; on false,
// error holds the database's text.
bool prepare(QSqlQuery& query, const QVariantList& a, QString* error)
{
    if (!query.prepare(a.value(1).toString())) {
        *error = query.lastError().text();
        return false;
    }
    const QVariantList values = a.value(2).toList();
    // Bound by position: the first value goes to the first placeholder.
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}
} // namespace

SqliteDatabasePlugin::SqliteDatabasePlugin(QObject* parent)
    : HostPlugin(kolvane::channels::plugin::SqliteDatabase, parent)
{
    addSyncMethod(QStringLiteral("open"), [this](const QVariantList& a) {
        const QString path = a.value(0).toString();
        if (path.isEmpty())
            return missingArguments(QStringLiteral("open"), 1);
        // SQLite creates a missing file but not its folders.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Taken before opening, so a failed open uses up its number. Opening the same path twice
        // gives two separate connections.
        const int handle = m_next++;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName(handle));
        db.setDatabaseName(path);
        if (!db.open()) {
            const QString error = db.lastError().text();
            // removeDatabase() expects no QSqlDatabase object to be using the connection, so the
            // local one lets go first; the error text was copied before that.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName(handle));
            return ChannelReply::failure(QStringLiteral("open: %1").arg(error));
        }
        m_connections.append(connectionName(handle));
        return ChannelReply::success(handle);
    });
    addSyncMethod(QStringLiteral("execute"), [this](const QVariantList& a) {
        const QString name = connectionName(a.value(0).toInt());
        if (!m_connections.contains(name))
            return ChannelReply::failure(QStringLiteral("execute: no such database"));
        QSqlQuery query(QSqlDatabase::database(name));
        QString error;
        if (!prepare(query, a, &error))
            return ChannelReply::failure(QStringLiteral("execute: %1").arg(error));
        return ChannelReply::success(query.numRowsAffected());
    });
    addSyncMethod(QStringLiteral("query"), [this](const QVariantList& a) {
        const QString name = connectionName(a.value(0).toInt());
        if (!m_connections.contains(name))
            return ChannelReply::failure(QStringLiteral("query: no such database"));
        QSqlQuery query(QSqlDatabase::database(name));
        QString error;
        if (!prepare(query, a, &error))
            return ChannelReply::failure(QStringLiteral("query: %1").arg(error));
        // The whole result is gathered in memory before the reply.
        QVariantList rows;
        while (query.next()) {
            const QSqlRecord record = query.record();
            QVariantMap row;
            // Columns sharing a name collapse into one entry holding the last value: selecting
            // a.id and b.id gives a single "id" unless one has an alias.
            for (int i = 0; i < record.count(); ++i)
                row.insert(record.fieldName(i), record.value(i));
            rows.append(row);
        }
        return ChannelReply::success(rows);
    });
    addSyncMethod(QStringLiteral("close"), [this](const QVariantList& a) {
        const QString name = connectionName(a.value(0).toInt());
        // Closing an unknown or already closed handle also succeeds.
        if (m_connections.removeAll(name) > 0) {
            // The temporary object is gone at the end of this statement, before the connection is
            // removed.
            QSqlDatabase::database(name).close();
            QSqlDatabase::removeDatabase(name);
        }
        return ChannelReply::success();
    });
}

SqliteDatabasePlugin::~SqliteDatabasePlugin()
{
    // Closes what the caller left open, as Qt would otherwise keep these connections after the
    // plug-in is gone.
    for (const QString& name : std::as_const(m_connections)) {
        QSqlDatabase::database(name).close();
        QSqlDatabase::removeDatabase(name);
    }
}
