#include "chat/screens/CustomTIMUIKitContact.h"

#include "chat/screens/CustomContactList.h"
#include "models/common/ResponseEnvelope.h"
#include "platform/chat/kit/ChatFriendshipModel.h"
#include "widgets/CustomSnackbar.h"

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
    // A list that could not be read is no empty one: the rows held stay, and it says so.
    QCoro::connect(ChatFriendshipModel::instance().loadFriendList(m_showOnlineStatus), this, [this](bool read) {
        if (!read)
            showErrorToastOnce(this, ResponseEnvelope::NoReplyMessage);
    });
}

void CustomTIMUIKitContact::rebuild()
{
    delete m_list;
    const ChatFriendshipModel& model = ChatFriendshipModel::instance();
    // "None" only when the service said so.
    m_list = new CustomContactList(model.friends(), m_onTap, m_topList, m_showOnlineStatus,
        model.friendsAnswered() ? m_emptyBuilder : std::function<QWidget*()>(), this);
    layout()->addWidget(m_list);
}
