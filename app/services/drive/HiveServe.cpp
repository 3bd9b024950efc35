#include "services/drive/HiveServe.h"

#include "services/core/LoggerManager.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

namespace {
bool openBox(const QString& name, QString* error)
{
    if (QSqlDatabase::contains(name) && QSqlDatabase::database(name).isOpen())
        return true;
    QSqlDatabase box = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    box.setDatabaseName(HiveServe::folder() + QLatin1Char('/') + name + QStringLiteral(".sqlite"));
    QString why;
    if (!box.open()) {
        why = box.lastError().text();
    } else {
        QSqlQuery create(box);
        if (!create.exec(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS cached_images (key TEXT PRIMARY KEY, path TEXT NOT NULL)")))
            why = create.lastError().text();
    }
    if (why.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(name, why);
    box = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    return false;
}
} // namespace

QString HiveServe::folder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

QCoro::Task<bool> HiveServe::init(QString* error)
{
    QDir().mkpath(folder());
    if (!openBox(OrdinaryBox, error) || !openBox(EverlastingBox, error))
        co_return false;
    LoggerManager::info(QStringLiteral("HiveServe: the picture boxes are open"));
    co_return true;
}

void HiveServe::closeForTest()
{
    for (const QString& name : {OrdinaryBox, EverlastingBox}) {
        if (QSqlDatabase::contains(name)) {
            QSqlDatabase::database(name).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
}
