/*
 * Reads files whole, root by root, and searches their raw bytes, so binary files count too.
 */
#include "DiskScan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

QStringList filesHolding(const QByteArray& needle)
{
    QStringList found;
    const QStringList roots{QDir::homePath(), qEnvironmentVariable("XDG_CONFIG_HOME"),
                            qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("XDG_CACHE_HOME")};
    for (const QString& root : roots) {
        if (root.isEmpty())
            continue;
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // Files of 64 MiB or more, and those that cannot be opened, are passed over silently.
            if (file.size() < 64 * 1024 * 1024 && file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
                found.append(file.fileName());
        }
    }
    // An XDG folder inside the home folder is walked twice, so its hits come up twice.
    found.removeDuplicates();
    return found;
}
