#pragma once

#include <QNetworkReply>

#include <memory>

// Owns a network reply; the reply is handed to the event loop for deletion, as
// it may still be inside one of its own signals when its owner lets go.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;
