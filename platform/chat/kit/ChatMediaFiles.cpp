/*
 * Finds a message's file on disk, trying the user's own path first, then the copy remembered for
 * the address, then a new download whose path is remembered in turn.
 */
#include "platform/chat/kit/ChatMediaFiles.h"

#include "platform/chat/net/ChatFileDownloader.h"

#include <QFileInfo>
#include <QUrl>

namespace kolvane::chat {

QHash<QString, QString>& ChatMediaFiles::copies()
{
    static QHash<QString, QString> byUrl;
    return byUrl;
}

std::optional<QString> ChatMediaFiles::fetched(const QString& url)
{
    const QString path = copies().value(url);
    // A copy deleted in the meantime counts as missing, so localFile downloads it again and the
    // new path replaces the old.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

void ChatMediaFiles::resetForTest() { copies().clear(); }

QCoro::Task<std::optional<QString>> ChatMediaFiles::localFile(QString ownPath, QString url, QString name)
{
    if (!ownPath.isEmpty() && QFileInfo(ownPath).isAbsolute() && QFileInfo(ownPath).isFile())
        co_return ownPath;
    if (url.isEmpty())
        co_return std::nullopt;
    if (const auto have = fetched(url))
        co_return have;
    // Named, not temporaries of the co_await expression (g++ 12 destroys those twice).
    const QUrl address(url);
    auto fetching = ChatFileDownloader::download(address, name);
    const auto saved = co_await fetching;
    // A failed download is not remembered, so the next call for the address tries again.
    if (saved)
        copies().insert(url, *saved);
    co_return saved;
}

} // namespace kolvane::chat
