#pragma once

#include "ChatServiceDouble.h"
#include "ShownToasts.h"
#include "TestTasks.h"
#include "Waits.h"
#include "chat/screens/CustomTIMUIKitChatInput.h"
#include "pages/chat/ChatPage.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/InProcessChatSdk.h"
#include "platform/chat/kit/ChatLinkPreview.h"
#include "widgets/overlay/Toast.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <algorithm>

// The chat double, its users and the app's client as the chat page suites
// set them up.
namespace chatfixture {

inline const QByteArray Key = "chat-page-test-key";
constexpr qint64 AppId = 1400000001;
inline const QString Me = QStringLiteral("me");
inline const QString Peer = QStringLiteral("peer");
inline const QString Other = QStringLiteral("other");

inline kolvane::chat::ChatMessage text(const QString& words)
{
    kolvane::chat::ChatMessage m;
    m.elemType = kolvane::chat::ElemType::Text;
    m.textElem = kolvane::chat::ChatTextElem { words };
    return m;
}

inline kolvane::chat::ChatConversation withUser(const QString& id, const QString& name)
{
    kolvane::chat::ChatConversation c;
    c.conversationID = QStringLiteral("c2c_") + id;
    c.type = kolvane::chat::ConversationType::C2C;
    c.userID = id;
    c.showName = name;
    return c;
}

inline kolvane::chat::ChatConversation withPeer() { return withUser(Peer, QStringLiteral("对方")); }

inline void addUser(ChatServiceDouble& service, const QString& id, const QString& nick = QString())
{
    kolvane::chat::ChatUserInfo user;
    user.userID = id;
    user.nickName = nick;
    service.engine().addUser(user);
}

// Installs the app's in-process client of the double, signed in as Me (who
// must exist); none when it cannot sign in.
inline kolvane::chat::InProcessChatSdk* signInAsMe(ChatServiceDouble& service)
{
    auto sdk = std::make_unique<kolvane::chat::InProcessChatSdk>(service.engine());
    kolvane::chat::InProcessChatSdk* installed = sdk.get();
    kolvane::chat::ChatClientManager::instance().install(std::move(sdk));
    if (!runTask(installed->initSdk(AppId, nullptr)).ok()
        || !runTask(installed->login(Me, service.signatureFor(Me))).ok())
        return nullptr;
    return installed;
}

// The chat page of `conversation`, shown in `window`. Messages said before
// reach the client as new messages first; the page must find them through
// its history load instead.
inline ChatPage* openChatPage(QWidget* window, const kolvane::chat::ChatConversation& conversation = withPeer())
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    auto* page = new ChatPage(conversation, window);
    page->resize(1000, 600);
    page->show();
    return page;
}

// Waits for the work the chats shown under `root` began to end while the
// client it asks is still there: the link previews of their messages and the
// group members their inputs read. A call still waiting when its client goes
// is never answered.
inline bool chatWorkEnded(const QObject* root)
{
    using kolvane::chat::ChatLinkPreview;
    return QTest::qWaitFor(
        [root] {
            if (ChatLinkPreview::instance().previewsUnderWay() > 0)
                return false;
            if (!root)
                return true;
            const auto inputs = root->findChildren<CustomTIMUIKitChatInput*>();
            return std::none_of(inputs.begin(), inputs.end(), [](auto* input) { return input->loadingMembers(); });
        },
        waits::ms(2 * ChatLinkPreview::TimeoutMs));
}

} // namespace chatfixture
