/*
 * Lets a subclass follow what happens in groups: changed fields, members coming and going, and
 * requests to join. Each callback names its group first, so one listener can serve several groups.
 * The bodies are empty, which leaves a subclass free to override only what it needs.
 */
#pragma once

#include "app_export.h"
#include "platform/chat/ChatGroupChangeInfo.h"
#include "platform/chat/ChatGroupMember.h"

namespace kolvane::chat {

class APP_EXPORT ChatGroupListener {
public:
    virtual ~ChatGroupListener() = default;
    virtual void onGroupInfoChanged(const QString& groupID, const QList<ChatGroupChangeInfo>& changes)
    {
        Q_UNUSED(groupID);
        Q_UNUSED(changes);
    }
    // Takes a list because several members can enter at once, whereas a leave reports a single
    // member.
    virtual void onMemberEnter(const QString& groupID, const QList<ChatGroupMember>& members)
    {
        Q_UNUSED(groupID);
        Q_UNUSED(members);
    }
    virtual void onMemberLeave(const QString& groupID, const ChatGroupMember& member)
    {
        Q_UNUSED(groupID);
        Q_UNUSED(member);
    }
    // Only the group's owner hears of requests to join.
    virtual void onReceiveJoinApplication(const QString& groupID, const ChatGroupMember& member, const QString& reason)
    {
        Q_UNUSED(groupID);
        Q_UNUSED(member);
        Q_UNUSED(reason);
    }
    // `opUser` is the member who decided, not the applicant.
    virtual void onApplicationProcessed(
        const QString& groupID, const ChatGroupMember& opUser, bool isAgreeJoin, const QString& reason)
    {
        Q_UNUSED(groupID);
        Q_UNUSED(opUser);
        Q_UNUSED(isAgreeJoin);
        Q_UNUSED(reason);
    }
};

} // namespace kolvane::chat
