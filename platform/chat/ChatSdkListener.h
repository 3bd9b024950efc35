#pragma once

#include "app_export.h"
#include "platform/chat/ChatUserInfo.h"
#include "platform/chat/ChatUserStatus.h"

namespace kolvane::chat {

// Connection and session events of the chat client; every event arrives on the event loop.
class APP_EXPORT ChatSdkListener {
public:
    virtual ~ChatSdkListener() = default;
    virtual void onConnecting() { }
    virtual void onConnectSuccess() { }
    virtual void onConnectFailed(int code, const QString& desc)
    {
        Q_UNUSED(code);
        Q_UNUSED(desc);
    }
    // The same user signed in elsewhere; this session has ended.
    virtual void onKickedOffline() { }
    virtual void onUserSigExpired() { }
    virtual void onSelfInfoUpdated(const ChatUserInfo& info) { Q_UNUSED(info); }
    virtual void onUserStatusChanged(const QList<ChatUserStatus>& statuses) { Q_UNUSED(statuses); }
};

} // namespace kolvane::chat
