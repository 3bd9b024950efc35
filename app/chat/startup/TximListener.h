#pragma once

#include "app_export.h"
#include "platform/chat/ChatConversationListener.h"
#include "platform/chat/ChatFriendshipListener.h"
#include "platform/chat/ChatSdkListener.h"

// The app's one listener for the chat client's session, conversation and
// friendship events. It lives for the whole run; the conversation and
// friendship parts are installed once, however often the user signs in.
class APP_EXPORT TximListener : public kolvane::chat::ChatSdkListener,
                                public kolvane::chat::ChatConversationListener,
                                public kolvane::chat::ChatFriendshipListener {
public:
    static TximListener& instance();

    // Adds the conversation and friendship listeners unless already added.
    void installOnce();
    bool isInstalled() const { return m_installed; }
    static void resetForTest();

    void onConnectSuccess() override;
    void onKickedOffline() override;
    void onUserSigExpired() override;
    void onSelfInfoUpdated(const kolvane::chat::ChatUserInfo& info) override;

    void onTotalUnreadMessageCountChanged(int count) override;
    void onFriendApplicationListAdded(const QList<kolvane::chat::ChatFriendApplication>& list) override;

private:
    TximListener() = default;
    bool m_installed = false;
};
