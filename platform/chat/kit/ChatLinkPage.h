#pragma once

#include "app_export.h"
#include "platform/chat/kit/ChatLinkPreview.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QThreadPool>

namespace kolvane::chat {

// Reads a fetched page's title and description for a link preview. The page
// is a stranger's: it is read in one pass from start to end, each character
// looked at a bounded number of times, so that no page, however made, costs
// more than its length; and the reading runs on a worker, never on the event
// loop. Like a browser, a page that ends inside a tag ends the reading there.
class APP_EXPORT ChatLinkPage {
public:
    // "og:title", else <title>; "og:description", else the "description"
    // meta; both as plain text, cut to the preview's lengths.
    static ChatLinkPreviewData read(const QString& url, const QByteArray& body);
    // The same on a worker of `pool`.
    static QFuture<ChatLinkPreviewData> readAside(
        const QString& url, const QByteArray& body, QThreadPool* pool = QThreadPool::globalInstance());

    static constexpr int MaxTitle = 200;
    static constexpr int MaxDescription = 300;
};

} // namespace kolvane::chat
