/*
 * Lets a receiver of conversation events override just the callbacks it needs, as each one has an
 * empty body by default.
 */
#pragma once

#include "app_export.h"
#include "platform/chat/ChatConversation.h"

namespace kolvane::chat {

class APP_EXPORT ChatConversationListener {
public:
    // Virtual, so that deleting a listener through this base type runs the derived destructor.
    virtual ~ChatConversationListener() = default;
    virtual void onSyncServerStart() { }
    virtual void onSyncServerFinish() { }
    virtual void onSyncServerFailed() { }
    virtual void onNewConversation(const QList<ChatConversation>& list) { Q_UNUSED(list); }
    virtual void onConversationChanged(const QList<ChatConversation>& list) { Q_UNUSED(list); }
    virtual void onConversationDeleted(const QStringList& conversationIDs) { Q_UNUSED(conversationIDs); }
    virtual void onTotalUnreadMessageCountChanged(int count) { Q_UNUSED(count); }
};

} // namespace kolvane::chat
