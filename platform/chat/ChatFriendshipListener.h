/*
 * Lets a subclass follow changes to friends, friend requests and the black list. Every callback
 * has an empty body, so a subclass overrides just those it needs. Mark them `override`: a
 * mismatched signature would otherwise compile and leave the empty one in place.
 */
#pragma once

#include "app_export.h"
#include "platform/chat/ChatFriendApplication.h"
#include "platform/chat/ChatFriendInfo.h"

namespace kolvane::chat {

class APP_EXPORT ChatFriendshipListener {
public:
    virtual ~ChatFriendshipListener() = default;
    virtual void onFriendApplicationListAdded(const QList<ChatFriendApplication>& list) { Q_UNUSED(list); }
    virtual void onFriendApplicationListDeleted(const QStringList& userIDs) { Q_UNUSED(userIDs); }
    virtual void onFriendApplicationListRead() { }
    virtual void onFriendListAdded(const QList<ChatFriendInfo>& list) { Q_UNUSED(list); }
    virtual void onFriendListDeleted(const QStringList& userIDs) { Q_UNUSED(userIDs); }
    virtual void onBlackListAdded(const QList<ChatFriendInfo>& list) { Q_UNUSED(list); }
    virtual void onBlackListDeleted(const QStringList& userIDs) { Q_UNUSED(userIDs); }
};

} // namespace kolvane::chat
