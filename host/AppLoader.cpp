/*
 * Loads libApp.so from the program's own directory and hands back its entry function, or null with
 * the reason in the caller's error string.
 */
#include "AppLoader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

QString AppLoader::libraryPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/libApp.so"); }

AppLoader::Entry AppLoader::load(QString* error)
{
    const QString path = libraryPath();
    if (!QFileInfo::exists(path)) {
        *error = QStringLiteral("the App library is missing: %1").arg(path);
        return nullptr;
    }
    // Never unloaded: the library's objects live until the process ends.
    QLibrary library(path);
    if (!library.load()) {
        *error = QStringLiteral("the App library could not be loaded: %1").arg(library.errorString());
        return nullptr;
    }
    // QLibrary's destructor does not unload, so the pointer outlives the local object. The cast is
    // unchecked: the exported function's signature must match Entry.
    const auto entry = reinterpret_cast<Entry>(library.resolve(EntryName));
    if (!entry)
        *error = QStringLiteral("the App library %1 has no entry %2").arg(path, QString::fromLatin1(EntryName));
    return entry;
}
