#include "utils/PrivateTemp.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
QString& runFolder()
{
    static QString path;
    return path;
}

QString makeFolder(const QString& pattern)
{
    // Made with mode 0700. Kept after the run: a task saved for the next run
    // may still point at its files.
    QTemporaryDir dir(pattern);
    if (!dir.isValid())
        return {};
    dir.setAutoRemove(false);
    return dir.path();
}
} // namespace

QString PrivateTemp::folder()
{
    QString& path = runFolder();
    if (path.isEmpty() || !QFileInfo(path).isDir())
        path = makeFolder(QDir::tempPath() + QStringLiteral("/kolvanedisk-XXXXXX"));
    return path;
}

QString PrivateTemp::uniqueFolder()
{
    const QString base = folder();
    if (base.isEmpty())
        return {};
    return makeFolder(base + QStringLiteral("/XXXXXX"));
}

void PrivateTemp::resetForTest() { runFolder().clear(); }
