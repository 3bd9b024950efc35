/*
 * Turns a call message into a one-line tip for a group chat, or into an empty widget when the call
 * is not to be shown. The constructor first settles m_show and whatever wording is known without
 * names, then refresh() puts it on the label. Where names are needed, a coroutine asks for the
 * member profiles, rewrites m_tip and refreshes again. m_show is decided once, in the constructor,
 * and does not change later.
 */
#include "chat/elements/GroupCallMessageItem.h"

#include "chat/messages/CallingMessage.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatTranslation.h"

#include <QPointer>

using namespace kolvane::chat;

GroupCallMessageItem::GroupCallMessageItem(const ChatMessage& message, QWidget* parent)
    : QLabel(parent)
    , m_message(message)
    , m_tip(ChatTranslation::tr(QStringLiteral("[自定义]")))
{
    setObjectName(QStringLiteral("groupCallTip"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setContentsMargins(0, 10, 0, 10);
    setProperty("kind", QStringLiteral("weak"));
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    getShowActionType(message.groupID);
    refresh();
}

QString GroupCallMessageItem::getShowName(const ChatGroupMember& member)
{
    if (!member.friendRemark.isEmpty())
        return member.friendRemark;
    if (!member.nickName.isEmpty())
        return member.nickName;
    if (!member.nameCard.isEmpty())
        return member.nameCard;
    return member.userID;
}

// A message that is not a readable call leaves both members as they were, so it shows the
// placeholder tip.
void GroupCallMessageItem::getShowActionType(const QString& groupID)
{
    const std::optional<CallingMessage> call = CallingMessage::getCallMessage(m_message.customElem);
    if (!call)
        return;
    // An unknown sender counts as the user, so a call end without that mark stays hidden.
    const bool isSelf = m_message.isSelf.value_or(true);
    // Has to come before isShowInGroup, which hides every call end, those of others included.
    if (CallingMessage::isGroupCallEndExist(*call) && !isSelf) {
        m_show = true;
        m_tip = ChatTranslation::tr(QStringLiteral("通话结束"));
        return;
    }
    m_show = CallingMessage::isShowInGroup(*call);
    // Without a group there are no profiles to ask for, and the placeholder stays.
    if (!m_show || groupID.isEmpty())
        return;
    const QString kindText = CallingMessage::getActionType(*call);
    switch (call->actionType.value_or(0)) {
    case 1:
        if (call->inviter)
            lookUpNames(QStringList { *call->inviter }, groupID, QString(), kindText);
        break;
    case 2:
        m_tip = kindText;
        break;
    case 3:
    case 4:
    case 5:
        lookUpNames(call->inviteeList, groupID, QStringLiteral("、"), kindText);
        break;
    default:
        break;
    }
}

// The arguments are taken by value because the caller's list and wording are gone by the time the
// lookup answers.
QCoro::Task<> GroupCallMessageItem::lookUpNames(
    QStringList userIDs, QString groupID, QString separator, QString kindText)
{
    QPointer<GroupCallMessageItem> self(this);
    const ChatResult<QList<ChatGroupMember>> answer
        = co_await ChatKitCore::instance().sdk().getGroupMembersInfo(groupID, userIDs);
    // A lookup that comes back after the row went changes nothing.
    if (!self)
        co_return;
    QStringList names;
    if (answer.ok()) {
        for (const ChatGroupMember& member : answer.data)
            names.append(getShowName(member));
    }
    // Two invitees A and B who accept read "A、B 接受通话". After a failed lookup the names are empty
    // and only the wording remains.
    m_tip = names.join(separator) + QLatin1Char(' ') + kindText;
    refresh();
}

void GroupCallMessageItem::refresh()
{
    const std::optional<CallingMessage> call = CallingMessage::getCallMessage(m_message.customElem);
    if (!m_show) {
        // Nothing to show: no size, so the row takes no room either.
        setFixedSize(0, 0);
        hide();
        return;
    }
    // For an ended call the label shows the duration while m_tip keeps its own wording, so
    // tipText() can differ from the text on screen.
    setText(call && call->isEnded() ? call->durationText(QStringLiteral("option2")) : m_tip);
}
