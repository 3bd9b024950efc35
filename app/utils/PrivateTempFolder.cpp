/*
 * Makes a per-user folder such as /tmp/kolvanedisk-1000 and, per call of makeUnique, a fresh
 * sub-folder in it; a failing step yields an empty path.
 */
#include "utils/PrivateTempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

QString PrivateTempFolder::root()
{
    const QString path = QDir::tempPath() + QStringLiteral("/kolvanedisk-") + QString::number(::getuid());
    // mkpath also succeeds on a folder that already exists, hence the owner check below.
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
    // Otherwise the folder would be deleted when dir goes out of scope.
    dir.setAutoRemove(false);
    return dir.path();
}
