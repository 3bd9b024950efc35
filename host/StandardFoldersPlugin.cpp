/*
 * Registers four calls that each look up a writable folder, create it if needed and answer with
 * its path. The lookup runs at call time, not at construction.
 */
#include "StandardFoldersPlugin.h"

#include <QDir>
#include <QStandardPaths>

StandardFoldersPlugin::StandardFoldersPlugin(QObject* parent)
    : HostPlugin(kolvane::channels::plugin::StandardFolders, parent)
{
    // Makes the handler for one location. The location is captured by value because the handler
    // runs long after this lambda has returned.
    const auto folder = [](QStandardPaths::StandardLocation location) {
        return [location](const QVariantList&) {
            const QString path = QStandardPaths::writableLocation(location);
            // Qt gives an empty path when it cannot determine the location.
            if (path.isEmpty())
                return ChannelReply::failure(QStringLiteral("this desktop has no such folder"));
            QDir().mkpath(path);
            return ChannelReply::success(path);
        };
    };
    addSyncMethod(QStringLiteral("temporary"), folder(QStandardPaths::TempLocation));
    addSyncMethod(QStringLiteral("documents"), folder(QStandardPaths::DocumentsLocation));
    addSyncMethod(QStringLiteral("applicationSupport"), folder(QStandardPaths::AppDataLocation));
    addSyncMethod(QStringLiteral("downloads"), folder(QStandardPaths::DownloadLocation));
}
