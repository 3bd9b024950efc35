#include "AppLoader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

QString AppLoader::libraryPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/libApp.so"); }

int AppLoader::start(kolvane::channels::ChannelMessenger& messenger, QString* error)
{
    const QString path = libraryPath();
    if (!QFileInfo::exists(path)) {
        *error = QStringLiteral("the App library is missing: %1").arg(path);
        return 1;
    }
    // Never unloaded: the library's objects live until the process ends.
    QLibrary library(path);
    if (!library.load()) {
        *error = QStringLiteral("the App library could not be loaded: %1").arg(library.errorString());
        return 1;
    }
    const auto entry = reinterpret_cast<Entry>(library.resolve(EntryName));
    if (!entry) {
        *error = QStringLiteral("the App library %1 has no entry %2").arg(path, QString::fromLatin1(EntryName));
        return 1;
    }
    const int status = entry(&messenger);
    if (status != 0)
        *error = QStringLiteral("the App library did not start (status %1)").arg(status);
    return status;
}
