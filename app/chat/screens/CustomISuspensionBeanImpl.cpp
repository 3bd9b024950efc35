/*
 * Prepares entries for a list grouped by letter: it tags them by display name, sorts them and
 * marks where headers go. Callers tag and sort first and set the header flags last, because the
 * flags depend on neighbouring entries. The display name used for the tag is also the one compared
 * in sorting, so both follow the same remark or nickname.
 */
#include "chat/screens/CustomISuspensionBeanImpl.h"

#include "platform/chat/kit/ChatPinyin.h"

#include <algorithm>

using namespace kolvane::chat;

namespace {
int tagRank(const QString& tag)
{
    if (tag == QLatin1String("@"))
        return 0;
    if (tag == QLatin1String("#"))
        return 27;
    // Letters take ranks 1 to 26, "B" giving 2 and "Z" 26, which leaves 0 for top items and 27 for
    // "#".
    return 1 + (tag.at(0).unicode() - 'A');
}

QString nameOfPayload(const CustomISuspensionBeanImpl::Payload& data)
{
    if (const auto* info = std::get_if<ChatFriendInfo>(&data))
        return CustomISuspensionBeanImpl::nameOf(*info);
    if (const auto* group = std::get_if<ChatGroupInfo>(&data))
        return CustomISuspensionBeanImpl::nameOf(*group);
    // Top items have neither name nor id here; sorting settles them by rank before it would ask.
    return {};
}

QString idOfPayload(const CustomISuspensionBeanImpl::Payload& data)
{
    if (const auto* info = std::get_if<ChatFriendInfo>(&data))
        return info->userID;
    if (const auto* group = std::get_if<ChatGroupInfo>(&data))
        return group->groupID;
    return {};
}
} // namespace

QString CustomISuspensionBeanImpl::nameOf(const ChatFriendInfo& info)
{
    if (!info.friendRemark.isEmpty())
        return info.friendRemark;
    if (!info.userProfile.nickName.isEmpty())
        return info.userProfile.nickName;
    return info.userID;
}

QString CustomISuspensionBeanImpl::nameOf(const ChatGroupInfo& info)
{
    return info.groupName.isEmpty() ? info.groupID : info.groupName;
}

CustomISuspensionBeanImpl CustomISuspensionBeanImpl::tagged(const ChatFriendInfo& info)
{
    // The flag starts as false and only gets its meaning in setShowSuspensionStatus, once the
    // order is final.
    return { ChatPinyin::initialTag(nameOf(info)), false, info };
}

CustomISuspensionBeanImpl CustomISuspensionBeanImpl::tagged(const ChatGroupInfo& info)
{
    return { ChatPinyin::initialTag(nameOf(info)), false, info };
}

CustomISuspensionBeanImpl CustomISuspensionBeanImpl::top(const CustomTopListItem& item)
{
    return { QStringLiteral("@"), false, item };
}

void CustomISuspensionBeanImpl::sort(QList<CustomISuspensionBeanImpl>& entries)
{
    // The stable sort matters for entries that compare equal, above all the top items.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const int ra = tagRank(a.tagIndex);
        const int rb = tagRank(b.tagIndex);
        if (ra != rb)
            return ra < rb;
        if (ra == 0)
            return false; // top items keep the order they were given
        const int byName = QString::localeAwareCompare(nameOfPayload(a.data), nameOfPayload(b.data));
        if (byName != 0)
            return byName < 0;
        // Equal names fall back to the id, so two friends called the same do not swap places when
        // the input order changes.
        return idOfPayload(a.data) < idOfPayload(b.data);
    });
}

void CustomISuspensionBeanImpl::setShowSuspensionStatus(QList<CustomISuspensionBeanImpl>& entries)
{
    // Only the previous entry is compared: A, B, A would get three headers, so the list must be
    // sorted. Old flags are overwritten, which makes repeated calls harmless.
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i].isShowSuspension = i == 0 || entries[i].tagIndex != entries[i - 1].tagIndex;
}
