/*
 * Keeps the signed-in user's chat profile and tells views of each change through changed(). A
 * record without a face address is shown as it is first; a default avatar is then sent to the chat
 * service and, once that call returns, put into the local copy with a second changed().
 */
#include "chat/state/LoginUserInfo.h"

#include "platform/chat/ChatSelfInfoChange.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatServiceLocator.h"

#include <QRandomGenerator>

using namespace kolvane::chat;

const QStringList LoginUserInfo::defaultAvatarList {
    QStringLiteral("https://im-avatar.ostrela.example/default/avatar_1.png"),
    QStringLiteral("https://im-avatar.ostrela.example/default/avatar_2.png"),
    QStringLiteral("https://im-avatar.ostrela.example/default/avatar_3.png"),
    QStringLiteral("https://im-avatar.ostrela.example/default/avatar_4.png"),
    QStringLiteral("https://im-avatar.ostrela.example/default/avatar_5.png"),
    QStringLiteral("https://im-avatar.ostrela.example/default/avatar_6.png"),
};

LoginUserInfo::LoginUserInfo() = default;

std::shared_ptr<LoginUserInfo> LoginUserInfo::registered()
{
    return ChatServiceLocator::instance().get<LoginUserInfo>();
}

void LoginUserInfo::setLoginUserInfo(const ChatUserInfo& info)
{
    m_userInfo = info;
    if (m_userInfo.faceUrl.isEmpty())
        setRandomAvatar();
    Q_EMIT changed();
}

void LoginUserInfo::clear()
{
    m_userInfo = ChatUserInfo();
    Q_EMIT changed();
}

QCoro::Task<> LoginUserInfo::setRandomAvatar()
{
    // bounded(6) gives 0 to 5, one index for each default; the list must not be empty.
    const QString chosen = defaultAvatarList.at(QRandomGenerator::global()->bounded(int(defaultAvatarList.size())));
    ChatSelfInfoChange change;
    change.faceUrl = chosen;
    co_await ChatKitCore::instance().setSelfInfo(change);
    // Only the face address is replaced; the other profile fields stay.
    m_userInfo.faceUrl = chosen;
    Q_EMIT changed();
}
