/*
 * Holds the friend, group and status lists for the process and fills them from the service. Each
 * load replaces its list only after a successful answer, sets the matching answered flag and then
 * emits `changed`, so listeners read the new data and flag together. clear() empties the lists and
 * takes the flags back in one step.
 */
#include "platform/chat/kit/ChatFriendshipModel.h"

#include "platform/chat/kit/ChatKitCore.h"

namespace kolvane::chat {

namespace {
std::unique_ptr<ChatFriendshipModel>& slot()
{
    static std::unique_ptr<ChatFriendshipModel> model;
    return model;
}
} // namespace

// Created at the first call. After resetForTest() the next call makes a new model, so references
// and connections to the old one must not be kept.
ChatFriendshipModel& ChatFriendshipModel::instance()
{
    if (!slot())
        slot().reset(new ChatFriendshipModel);
    return *slot();
}

void ChatFriendshipModel::resetForTest() { slot().reset(); }

std::optional<ChatUserStatus> ChatFriendshipModel::statusOf(const QString& userID) const
{
    for (const ChatUserStatus& status : m_statuses) {
        if (status.userID == userID)
            return status;
    }
    return std::nullopt;
}

QCoro::Task<bool> ChatFriendshipModel::loadFriendList(bool withStatus)
{
    const auto result = co_await ChatKitCore::instance().sdk().getFriendList();
    if (!result.ok())
        co_return false;
    m_friends = result.data;
    m_friendsAnswered = true;
    // Emitted before the statuses are requested, so views can show the friends without waiting; a
    // second `changed` follows when the statuses arrive.
    Q_EMIT changed();
    if (!withStatus || m_friends.isEmpty())
        co_return true;
    QStringList ids;
    for (const ChatFriendInfo& info : m_friends)
        ids << info.userID;
    const auto statuses = co_await ChatKitCore::instance().sdk().getUserStatus(ids);
    if (statuses.ok()) {
        m_statuses = statuses.data;
        Q_EMIT changed();
    }
    // The result speaks for the friend list: a failed status request still gives true and leaves
    // the earlier statuses in place.
    co_return true;
}

QCoro::Task<bool> ChatFriendshipModel::loadJoinedGroupList()
{
    const auto result = co_await ChatKitCore::instance().sdk().getJoinedGroupList();
    if (!result.ok())
        co_return false;
    m_groups = result.data;
    m_groupsAnswered = true;
    Q_EMIT changed();
    co_return true;
}

void ChatFriendshipModel::clear()
{
    m_friends.clear();
    m_groups.clear();
    m_statuses.clear();
    m_friendsAnswered = false;
    m_groupsAnswered = false;
    Q_EMIT changed();
}

} // namespace kolvane::chat
