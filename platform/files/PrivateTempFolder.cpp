#include "platform/files/PrivateTempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const QString RunPrefix = QStringLiteral("run-");
// A run folder while it is being made: the sweep passes such names by.
const QString NewRunPrefix = QStringLiteral(".new-");

QSet<QString>& made()
{
    static QSet<QString> folders;
    return folders;
}

// This run's own folder and the descriptor that holds its lock.
struct OwnRun {
    QString path;
    int fd = -1;
};

OwnRun& ownRun()
{
    static OwnRun run;
    return run;
}

int openFolder(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void releaseOwnRun()
{
    OwnRun& run = ownRun();
    if (run.fd < 0)
        return;
    // Removed while still locked, so that no sweep of another run meets it half gone.
    QDir(run.path).removeRecursively();
    ::close(run.fd);
    run = {};
}

// The folder is locked before it gets the name the sweep looks at, so no
// sweep ever finds it unlocked while this run lives.
QString ownRunFolder(const QString& base)
{
    OwnRun& run = ownRun();
    if (run.fd >= 0 && run.path.startsWith(base + QLatin1Char('/')) && QFileInfo(run.path).isDir())
        return run.path;
    releaseOwnRun();

    QTemporaryDir fresh(base + QLatin1Char('/') + NewRunPrefix + QStringLiteral("XXXXXX"));
    if (!fresh.isValid())
        return {};
    const int fd = openFolder(fresh.path());
    if (fd < 0)
        return {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return {};
    }
    const QString name = QFileInfo(fresh.path()).fileName().mid(NewRunPrefix.size());
    const QString path = base + QLatin1Char('/') + RunPrefix + name;
    if (::renameat2(AT_FDCWD, QFile::encodeName(fresh.path()).constData(), AT_FDCWD,
            QFile::encodeName(path).constData(), RENAME_NOREPLACE)
        != 0) {
        ::close(fd);
        return {};
    }
    fresh.setAutoRemove(false);
    run = { path, fd };
    return path;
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
    const QString runFolder = ownRunFolder(base);
    if (runFolder.isEmpty())
        return {};
    QTemporaryDir dir(runFolder + QStringLiteral("/XXXXXX"));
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
    releaseOwnRun();
}

int PrivateTempFolder::madeCount() { return int(made().size()); }

int PrivateTempFolder::sweepLeftovers()
{
    const QString base = root();
    if (base.isEmpty())
        return 0;
    int swept = 0;
    const QStringList runs = QDir(base).entryList(
        { RunPrefix + QLatin1Char('*') }, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
    for (const QString& name : runs) {
        const QString path = base + QLatin1Char('/') + name;
        if (path == ownRun().path)
            continue;
        const int fd = openFolder(path);
        if (fd < 0)
            continue;
        // Taken only when its run has ended; a living run keeps it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && QDir(path).removeRecursively())
            ++swept;
        ::close(fd);
    }
    return swept;
}
