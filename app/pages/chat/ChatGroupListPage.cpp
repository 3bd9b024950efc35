#include "pages/chat/ChatGroupListPage.h"

#include "chat/screens/CustomTIMUIKitGroup.h"
#include "router/SimpleRouteService.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace kolvane::chat;

ChatGroupListPage::ChatGroupListPage(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto empty = [] {
        auto* text = new QLabel(QStringLiteral("暂无群聊"));
        text->setAlignment(Qt::AlignCenter);
        return text;
    };
    auto filter = [](const ChatGroupInfo& group) { return !group.groupID.contains(QStringLiteral("im_discuss_")); };
    // The chat opens at once on the record the list gives, the service's own as last
    // read when there is one: what cannot be read now is read by the chat once the
    // service is back.
    column->addWidget(new CustomTIMUIKitGroup(
        [](const ChatGroupInfo&, const ChatConversation& conversation) {
            SimpleRouteService::routeToChatPage(conversation.toJson());
        },
        empty, filter, this));
}
