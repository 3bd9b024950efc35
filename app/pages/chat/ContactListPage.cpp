/*
 * Builds the contacts page as one list widget that fills it: two fixed entries lead to the group
 * list and to customer service, and a tapped friend is turned into a conversation record and
 * routed to the chat page.
 */
#include "pages/chat/ContactListPage.h"

#include "chat/screens/CustomISuspensionBeanImpl.h"
#include "chat/screens/CustomTIMUIKitContact.h"
#include "chat/state/LocalSetting.h"
#include "main/MyApp.h"
#include "platform/chat/ChatConversation.h"
#include "platform/chat/ChatTypes.h"
#include "router/Router.h"
#include "router/SimpleRouteService.h"
#include "services/txim/tximService.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

using namespace kolvane::chat;

ContactListPage::ContactListPage(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QList<CustomTopListItem> top {
        { QStringLiteral("我的群聊"), QStringLiteral("groupList"),
            QIcon(QStringLiteral(":/assets/my_group_modified.png")),
            [] { router().push(QStringLiteral("chatGroupListPage")); } },
        { QStringLiteral("客服兼CEO"), QStringLiteral("customerService"),
            QIcon(QStringLiteral(":/assets/customerService_modified.png")),
            [] { tximService::jumpToCustomerServiceChat(); } },
    };
    // Read once while the page is built; it stays false when no top-level window has a MyApp below
    // it. Inside the loop, top names a window and hides the list of entries above.
    bool online = false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* app = top->findChild<MyApp*>())
            online = app->localSetting().showsOnlineStatus();
    }
    auto onTap = [](const ChatFriendInfo& info) {
        ChatConversation conversation;
        // The conversation id is the prefix plus the user id: user 42 gives c2c_42.
        conversation.conversationID = QStringLiteral("c2c_") + info.userID;
        conversation.type = ConversationType::C2C;
        conversation.userID = info.userID;
        // A remark wins over the friend's nickname.
        conversation.showName = info.friendRemark.isEmpty() ? info.userProfile.nickName : info.friendRemark;
        SimpleRouteService::routeToChatPage(conversation.toJson());
    };
    auto empty = [] {
        auto* text = new QLabel(QStringLiteral("无联系人"));
        text->setAlignment(Qt::AlignCenter);
        return text;
    };
    column->addWidget(new CustomTIMUIKitContact(onTap, top, empty, online, this));
}
