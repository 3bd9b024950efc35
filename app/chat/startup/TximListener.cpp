/*
 * Routes the chat client's events to where the app handles them: a forced sign-out goes to
 * InitTxim, profile changes to LoginUserInfo, and counts to GlobalData, which holds them for the
 * views. Only the conversation and friendship parts are attached here, and m_installed keeps
 * repeated sign-ins from attaching them twice.
 */
#include "chat/startup/TximListener.h"

#include "chat/startup/InitTxim.h"
#include "chat/startup/ToastUtils.h"
#include "chat/state/LoginUserInfo.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "services/core/GlobalData.h"
#include "services/core/ServiceNotifier.h"

using namespace kolvane::chat;

TximListener& TximListener::instance()
{
    static TximListener listener;
    return listener;
}

void TximListener::installOnce()
{
    if (m_installed)
        return;
    ChatSdk& sdk = ChatKitCore::instance().sdk();
    sdk.addConversationListener(this);
    sdk.addFriendshipListener(this);
    m_installed = true;
}

void TximListener::resetForTest()
{
    TximListener& l = instance();
    if (l.m_installed) {
        ChatSdk& sdk = ChatKitCore::instance().sdk();
        sdk.removeConversationListener(&l);
        sdk.removeFriendshipListener(&l);
    }
    l.m_installed = false;
}

void TximListener::onConnectSuccess() { ToastUtils::log(QStringLiteral("即时通信服务连接成功")); }

void TximListener::onKickedOffline() { InitTxim::onKickedOffline(); }

// An expired signature ends the session by the same path as a kick; no new one is asked for here.
void TximListener::onUserSigExpired() { InitTxim::onKickedOffline(); }

void TximListener::onSelfInfoUpdated(const ChatUserInfo& info)
{
    // Start-up registers the profile after the chat kit's initialisation, so an earlier event can
    // find none and is dropped.
    if (const auto user = LoginUserInfo::registered())
        user->setLoginUserInfo(info);
}

void TximListener::onTotalUnreadMessageCountChanged(int count)
{
    GlobalData::tximTotalUnreadMessageCount().setValue(count);
}

void TximListener::onFriendApplicationListAdded(const QList<ChatFriendApplication>& list)
{
    // The size of this event, not a running total.
    GlobalData::tximTotalUnreadFriendApplicationCount().setValue(list.size());
    ServiceNotifier::notify(nullptr, ServiceNotifier::Kind::FriendRequest);
}
