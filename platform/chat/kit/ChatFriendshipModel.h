#pragma once

#include "app_export.h"
#include "platform/chat/ChatFriendInfo.h"
#include "platform/chat/ChatGroupInfo.h"
#include "platform/chat/ChatUserStatus.h"

#include <QCoroTask>
#include <QObject>

namespace kolvane::chat {

// The kit's friends, joined groups and the online statuses of listed friends, one
// for the process. Views ask it to load and rebuild on `changed`; a failed load keeps
// what it held. Until the service has answered a list, no list is known to be empty;
// signing out clears it, so that the next account never sees this one's.
class APP_EXPORT ChatFriendshipModel : public QObject {
    Q_OBJECT
public:
    static ChatFriendshipModel& instance();
    static void resetForTest();

    QList<ChatFriendInfo> friends() const { return m_friends; }
    QList<ChatGroupInfo> joinedGroups() const { return m_groups; }
    QList<ChatUserStatus> statuses() const { return m_statuses; }
    // The first status listed for the user, if any.
    std::optional<ChatUserStatus> statusOf(const QString& userID) const;
    // The service has answered a read of that list since the model was cleared.
    bool friendsAnswered() const { return m_friendsAnswered; }
    bool groupsAnswered() const { return m_groupsAnswered; }

    // The friends, then (when `withStatus`) the statuses of those friends.
    QCoro::Task<bool> loadFriendList(bool withStatus);
    QCoro::Task<bool> loadJoinedGroupList();

    void clear();

Q_SIGNALS:
    void changed();

private:
    ChatFriendshipModel() = default;

    QList<ChatFriendInfo> m_friends;
    QList<ChatGroupInfo> m_groups;
    QList<ChatUserStatus> m_statuses;
    bool m_friendsAnswered = false;
    bool m_groupsAnswered = false;
};

} // namespace kolvane::chat
