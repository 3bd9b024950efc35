#include "chat/screens/CustomTIMUIKitContact.h"

#include "chat/screens/CustomContactList.h"
#include "platform/chat/kit/ChatFriendshipModel.h"

#include <QTimer>
#include <QVBoxLayout>

#include <QCoroTask>

using namespace kolvane::chat;

CustomTIMUIKitContact::CustomTIMUIKitContact(std::function<void(const ChatFriendInfo&)> onTapItem,
    QList<CustomTopListItem> topList, std::function<QWidget*()> emptyBuilder, bool isShowOnlineStatus, QWidget* parent)
    : QWidget(parent)
    , m_onTap(std::move(onTapItem))
    , m_topList(std::move(topList))
    , m_emptyBuilder(std::move(emptyBuilder))
    , m_showOnlineStatus(isShowOnlineStatus)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A tap may come from a row of the list being replaced: rebuild on a later turn.
    connect(&ChatFriendshipModel::instance(), &ChatFriendshipModel::changed, this,
        [this] { QTimer::singleShot(0, this, &CustomTIMUIKitContact::rebuild); });
    rebuild();
    QCoro::connect(ChatFriendshipModel::instance().loadFriendList(m_showOnlineStatus), this, [](bool) {});
}

void CustomTIMUIKitContact::rebuild()
{
    delete m_list;
    m_list = new CustomContactList(
        ChatFriendshipModel::instance().friends(), m_onTap, m_topList, m_showOnlineStatus, m_emptyBuilder, this);
    layout()->addWidget(m_list);
}
