/*
 * Turns a message into short display text: a recall notice first, otherwise a label or the content
 * by element type. Because the recall check comes before the type switch, a recalled picture reads
 * as a recall and not as "[图片]". Recall flags are read from JSON in the message's custom data.
 * Names fall back step by step to the bare user id, for senders and group members alike.
 */
#include "platform/chat/kit/ChatMessageSummary.h"

#include "platform/chat/ChatTypes.h"
#include "platform/files/SafeFileName.h"
#include "platform/json/JsonText.h"

#include <nlohmann/json.hpp>

namespace kolvane::chat {

namespace {
bool customFlag(const QString& cloudCustomData, const char* key)
{
    if (cloudCustomData.isEmpty())
        return false;
    // Text that cannot be read becomes a null value, which fails the object check below, so it
    // counts as a flag not set.
    const auto json = JsonText::read<nlohmann::json>(cloudCustomData).value_or(nlohmann::json());
    if (!json.is_object())
        return false;
    const auto it = json.find(key);
    // The type is tested before get, which throws on a mismatch. A flag stored as 1 or "true"
    // therefore counts as not set.
    return it != json.end() && it->is_boolean() && it->get<bool>();
}

QString memberName(const ChatGroupMember& member)
{
    if (!member.nameCard.isEmpty())
        return member.nameCard;
    if (!member.nickName.isEmpty())
        return member.nickName;
    return member.userID;
}

QString groupTipsText(const ChatGroupTipsElem& tips)
{
    QStringList names;
    for (const ChatGroupMember& member : tips.memberList)
        names << memberName(member);
    const QString op = tips.opMember ? memberName(*tips.opMember) : QString();
    switch (tips.type) {
    case 1:
        // With no members listed, the operator is named as the one who joined.
        return QStringLiteral("%1 加入群聊").arg(names.isEmpty() ? op : names.join(QStringLiteral("、")));
    case 2:
        // Both names go in through one arg call, so a "%2" typed inside the operator's name is not
        // replaced by the member names.
        return QStringLiteral("%1 邀请 %2 加入群聊").arg(op, names.join(QStringLiteral("、")));
    case 3:
        return QStringLiteral("%1 退出群聊").arg(op);
    case 4:
        return QStringLiteral("%1 被踢出群聊").arg(names.join(QStringLiteral("、")));
    case 6:
        return QStringLiteral("%1 修改了群资料").arg(op);
    default:
        return QStringLiteral("[群提示]");
    }
}
} // namespace

QString ChatMessageSummary::senderName(const ChatMessage& message)
{
    if (!message.nameCard.isEmpty())
        return message.nameCard;
    if (!message.friendRemark.isEmpty())
        return message.friendRemark;
    if (!message.nickName.isEmpty())
        return message.nickName;
    return message.sender;
}

bool ChatMessageSummary::isRecalled(const ChatMessage& message)
{
    return message.status == MessageStatus::Recalled || customFlag(message.cloudCustomData, "isRevoke");
}

QString ChatMessageSummary::text(const ChatMessage& message)
{
    if (isRecalled(message)) {
        QString who;
        // The administrator flag wins over isSelf: with both set, the text is "管理员撤回了一条消息".
        if (customFlag(message.cloudCustomData, "revokeByAdmin"))
            who = QStringLiteral("管理员");
        else if (message.isSelf.value_or(false))
            who = QStringLiteral("您");
        else if (!message.nickName.isEmpty())
            who = message.nickName;
        else
            who = message.sender;
        return QStringLiteral("%1撤回了一条消息").arg(who);
    }
    switch (message.elemType) {
    case ElemType::Text:
        return message.textElem ? message.textElem->text.trimmed() : QString();
    case ElemType::Custom:
        return QStringLiteral("[自定义]");
    case ElemType::Image:
        return QStringLiteral("[图片]");
    case ElemType::Sound:
        return QStringLiteral("[语音]");
    case ElemType::Video:
        return QStringLiteral("[视频]");
    case ElemType::File:
        // Without a file element the label still appears, with no name after it.
        return QStringLiteral("[文件] %1")
            .arg(message.fileElem ? SafeFileName::withoutFormatCharacters(message.fileElem->fileName) : QString());
    case ElemType::Location:
        return QStringLiteral("[位置]");
    case ElemType::Face:
        return QStringLiteral("[表情]");
    case ElemType::GroupTips:
        return message.groupTipsElem ? groupTipsText(*message.groupTipsElem) : QStringLiteral("[群提示]");
    case ElemType::Merger:
        return QStringLiteral("[聊天记录]");
    default:
        return {};
    }
}

QString ChatMessageSummary::atPrefix(const QList<ChatGroupAtInfo>& atInfo)
{
    if (atInfo.isEmpty())
        return {};
    // constLast needs a non-empty list, hence the check above. Only the last record counts: AtMe
    // followed by a record of another type gives "[@所有人] ".
    return atInfo.constLast().atType == AtType::AtMe ? QStringLiteral("[有人@我] ") : QStringLiteral("[@所有人] ");
}

} // namespace kolvane::chat
