#include "chat/screens/CustomTIMUIKitGroup.h"

#include "chat/elements/CustomAvatar.h"
#include "chat/screens/CustomAZListViewContainer.h"
#include "chat/screens/CustomContactList.h"
#include "models/common/ResponseEnvelope.h"
#include "platform/chat/ChatSdk.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatConversationModel.h"
#include "platform/chat/kit/ChatFriendshipModel.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "widgets/CustomSnackbar.h"

#include <QTimer>
#include <QVBoxLayout>

using namespace kolvane::chat;

CustomTIMUIKitGroup::CustomTIMUIKitGroup(TapHandler onTapItem, std::function<QWidget*()> emptyBuilder,
    std::function<bool(const ChatGroupInfo&)> groupCollector, QWidget* parent)
    : QWidget(parent)
    , m_onTap(std::move(onTapItem))
    , m_emptyBuilder(std::move(emptyBuilder))
    , m_filter(std::move(groupCollector))
    , m_sdk(&ChatKitCore::instance().sdk())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&ChatFriendshipModel::instance(), &ChatFriendshipModel::changed, this,
        [this] { QTimer::singleShot(0, this, &CustomTIMUIKitGroup::rebuild); });
    m_sdk->addGroupListener(this);
    rebuild();
    // A list that could not be read is no empty one: the rows held stay, and it says so.
    QCoro::connect(ChatFriendshipModel::instance().loadJoinedGroupList(), this, [this](bool read) {
        if (!read)
            showErrorToastOnce(this, ResponseEnvelope::NoReplyMessage);
    });
}

CustomTIMUIKitGroup::~CustomTIMUIKitGroup() { m_sdk->removeGroupListener(this); }

void CustomTIMUIKitGroup::onGroupInfoChanged(const QString&, const QList<ChatGroupChangeInfo>&)
{
    QCoro::connect(ChatFriendshipModel::instance().loadJoinedGroupList(), this, [](bool) {});
}

QList<ChatGroupInfo> CustomTIMUIKitGroup::shownGroups() const
{
    QList<ChatGroupInfo> shown;
    for (const ChatGroupInfo& group : ChatFriendshipModel::instance().joinedGroups()) {
        if (!m_filter || m_filter(group))
            shown << group;
    }
    return shown;
}

void CustomTIMUIKitGroup::rebuild()
{
    delete m_list;
    const QList<ChatGroupInfo> groups = shownGroups();
    if (groups.isEmpty()) {
        // "None" only when the service said so.
        const bool none = m_emptyBuilder && ChatFriendshipModel::instance().groupsAnswered();
        m_list = none ? m_emptyBuilder() : new QWidget;
        m_list->setParent(this);
        layout()->addWidget(m_list);
        return;
    }
    QList<CustomISuspensionBeanImpl> entries;
    for (const ChatGroupInfo& group : groups)
        entries << CustomISuspensionBeanImpl::tagged(group);
    CustomISuspensionBeanImpl::sort(entries);
    auto builder = [entries, this](int index) -> QWidget* {
        const ChatGroupInfo group = std::get<ChatGroupInfo>(entries.at(index).data);
        auto* row = new CustomListRow(new CustomAvatar(group.faceUrl, 30, std::nullopt, ConversationType::Group),
            CustomISuspensionBeanImpl::nameOf(group), false, this);
        row->setObjectName(QStringLiteral("group_") + group.groupID);
        connect(row, &CustomListRow::tapped, this, [this, group] { tapGroup(group); });
        return row;
    };
    m_list = new CustomAZListViewContainer(entries, builder, false, this);
    layout()->addWidget(m_list);
}

void CustomTIMUIKitGroup::tapGroup(const ChatGroupInfo& group)
{
    ChatConversation conversation;
    conversation.conversationID = QStringLiteral("group_") + group.groupID;
    conversation.type = ConversationType::Group;
    conversation.groupID = group.groupID;
    conversation.showName = group.groupName;
    conversation.faceUrl = group.faceUrl;
    conversation.groupType = group.groupType;
    // Opened at once: asking the service first would keep the tap waiting for its
    // time-out while it is away. The service's record as last read here (its draft
    // too) when there is one; the chat reads its title and messages itself.
    if (const auto held = ChatConversationModel::instance().conversation(conversation.conversationID))
        conversation = *held;
    if (m_onTap)
        m_onTap(group, conversation);
}
