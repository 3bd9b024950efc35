#include "platform/files/PrivateTempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <unistd.h>

namespace {
QSet<QString>& made()
{
    static QSet<QString> folders;
    return folders;
}

void sweepAtQuit()
{
    static bool connected = false;
    if (connected || !QCoreApplication::instance())
        return;
    connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
        [] { PrivateTempFolder::removeAllMade(); });
}
} // namespace

QString PrivateTempFolder::root()
{
    const QString path = QDir::tempPath() + QStringLiteral("/kolvanedisk-") + QString::number(::getuid());
    if (!QDir().mkpath(path))
        return {};
    const QFileInfo info(path);
    // Someone else's folder of that name, or a link, is not ours to use.
    if (info.isSymLink() || info.ownerId() != ::getuid())
        return {};
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return path;
}

QString PrivateTempFolder::makeUnique()
{
    const QString base = root();
    if (base.isEmpty())
        return {};
    QTemporaryDir dir(base + QStringLiteral("/XXXXXX"));
    if (!dir.isValid())
        return {};
    dir.setAutoRemove(false);
    made().insert(dir.path());
    sweepAtQuit();
    return dir.path();
}

void PrivateTempFolder::remove(const QString& folder)
{
    if (folder.isEmpty() || !made().remove(folder))
        return;
    QDir(folder).removeRecursively();
}

void PrivateTempFolder::removeFolderOf(const QString& file)
{
    if (!file.isEmpty())
        remove(QFileInfo(file).path());
}

void PrivateTempFolder::removeAllMade()
{
    const QSet<QString> folders = made();
    for (const QString& folder : folders)
        remove(folder);
}

int PrivateTempFolder::madeCount() { return int(made().size()); }
