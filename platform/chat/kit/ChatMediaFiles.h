#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

namespace kolvane::chat {

// Where the picture, sound, video or file of a message is on this machine:
// the user's own file while it is still there, else a copy fetched once per
// address (https; plain http to this machine only) into a private folder
// under a safe name, never executable. Nothing is fetched twice in one run.
class APP_EXPORT ChatMediaFiles {
public:
    // `ownPath` counts only for the user's own messages: a peer never names a
    // file of this machine.
    static QCoro::Task<std::optional<QString>> localFile(QString ownPath, QString url, QString name);
    // The fetched copy of an address, when there is one.
    static std::optional<QString> fetched(const QString& url);
    static void resetForTest();

private:
    static QHash<QString, QString>& copies();
};

} // namespace kolvane::chat
