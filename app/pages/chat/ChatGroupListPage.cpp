#include "pages/chat/ChatGroupListPage.h"

#include "chat/screens/CustomTIMUIKitGroup.h"
#include "chat/startup/ToastUtils.h"
#include "platform/chat/ChatSdk.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "router/SimpleRouteService.h"

#include <QLabel>
#include <QPointer>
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
    column->addWidget(new CustomTIMUIKitGroup(
        [this](const ChatGroupInfo& group, const ChatConversation&) { open(group); }, empty, filter, this));
}

QCoro::Task<> ChatGroupListPage::open(ChatGroupInfo group)
{
    const auto result
        = co_await ChatKitCore::instance().sdk().getConversation(QStringLiteral("group_") + group.groupID);
    if (!result.ok()) {
        ToastUtils::toast(result.desc);
        co_return;
    }
    SimpleRouteService::routeToChatPage(result.data.toJson());
}
