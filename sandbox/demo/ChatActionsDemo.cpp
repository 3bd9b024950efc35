/*
 * Writes a short scripted exchange into the chat service, first in the one-to-one chat and then in
 * the group. Messages are sent as their authors through one helper that gives back the new
 * message's id, and later steps use those ids for reactions, for the quoted reply and for the
 * merged forward. The order of the calls therefore matters: a message must be sent before anything
 * can point to it, and the order is also that of the conversation.
 */
#include "ChatActionsDemo.h"

#include "ChatServiceDouble.h"
#include "demo/ChatMessagesDemo.h"
#include "platform/chat/ChatTypes.h"

#include <nlohmann/json.hpp>

using namespace kolvane::chat;

namespace {
ChatMessage text(const QString& words)
{
    ChatMessage m;
    m.elemType = ElemType::Text;
    m.textElem = ChatTextElem { words };
    return m;
}

// Callers fill either the receiver or the group and leave the other empty. A failed send gives an
// empty id, which the later steps would pass on without noticing.
QString send(ChatServiceDouble& chat, const QString& from, const QString& receiver, const QString& groupID,
    const ChatMessage& message, const QString& cloudCustomData = {})
{
    ChatSendOptions options;
    options.receiver = receiver;
    options.groupID = groupID;
    options.cloudCustomData = cloudCustomData;
    const auto sent = chat.sendAs(from, message, options);
    return sent.ok() ? sent.data.msgID : QString();
}

// What the chat view puts on a reply: the quoted message's id, sender and summary.
QString replyTo(const QString& msgID, const QString& sender, const QString& abstract)
{
    // The result is JSON text for the message's cloudCustomData, with the quote under
    // "messageReply". The quoted text is a copy, so it does not follow a change to the message
    // itself.
    nlohmann::ordered_json reply = nlohmann::ordered_json::object();
    reply["messageID"] = msgID.toStdString();
    reply["messageAbstract"] = abstract.toStdString();
    reply["messageSender"] = sender.toStdString();
    reply["messageType"] = ElemType::Text;
    reply["version"] = 1;
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["messageReply"] = reply;
    return QString::fromStdString(data.dump());
}

ChatGroupMember member(const QString& id, const QString& nick)
{
    ChatGroupMember m;
    m.userID = id;
    m.nickName = nick;
    return m;
}
} // namespace

void ChatActionsDemo::install(ChatServiceDouble& chat, qint64 userId)
{
    const QString me = QStringLiteral("txim") + QString::number(userId);
    // In the texts below, cards is 周小满 and calls is 陈摄影.
    const QString cards = ChatMessagesDemo::CardsPeer;
    const QString calls = ChatMessagesDemo::CallsPeer;
    const QString group = ChatMessagesDemo::CallsGroup;

    // The wording of these two messages is repeated by hand in the reply's quote and in the merged
    // forward's preview, so a change here has to be made there as well.
    const QString question = send(chat, cards, me, {}, text(QStringLiteral("样片已经修好了，今晚发你确认一下？")));
    const QString answer = send(chat, me, cards, {}, text(QStringLiteral("好的，辛苦啦！")));
    chat.reactAs(me, question, QStringLiteral("✔️"));
    chat.reactAs(cards, answer, QStringLiteral("❤️"));
    chat.reactAs(cards, answer, QStringLiteral("😊"));
    // A reply above which the quoted answer shows; a click on the quote jumps to it.
    send(chat, cards, me, {}, text(QStringLiteral("不客气，明早七点见，记得带备用电池～")),
        replyTo(answer, QStringLiteral("沙盒摄影师"), QStringLiteral("好的，辛苦啦！")));

    // A group notice: 陈摄影 invited 周小满.
    ChatMessage notice;
    // A notice is an ordinary message with its own element type, sent to the group by the member
    // who did the inviting.
    notice.elemType = ElemType::GroupTips;
    ChatGroupTipsElem tips;
    tips.groupID = group;
    tips.type = 2;
    tips.opMember = member(calls, QStringLiteral("陈摄影"));
    tips.memberList.append(member(cards, QStringLiteral("周小满")));
    tips.memberCount = 3;
    notice.groupTipsElem = tips;
    send(chat, calls, {}, group, notice);

    const QString plan = send(chat, calls, {}, group, text(QStringLiteral("周六早上七点在西湖边集合，记得带反光板。")));
    // Two members choose the same emoji and the third another, so one message shows both a shared
    // reaction and a single one.
    chat.reactAs(cards, plan, QStringLiteral("✔️"));
    chat.reactAs(me, plan, QStringLiteral("✔️"));
    chat.reactAs(calls, plan, QStringLiteral("😎"));
    ChatMessage poll;
    poll.elemType = ElemType::Custom;
    poll.customElem
        = ChatCustomElem { QStringLiteral("{\"businessID\":\"group_poll\",\"title\":\"投票：周六几点出发\"}"),
              QString(), QString() };
    send(chat, cards, {}, group, poll);
    send(chat, cards, {}, group, text(QStringLiteral("把上周的拍摄清单转发到群里吧，大家对一下。")));
    // A merged forward of 周小满's chat with the demo account; its card opens the two messages.
    ChatMessage bundle;
    bundle.elemType = ElemType::Merger;
    // The preview lines and the message ids are two separate lists in the same order: the question
    // first, then the answer.
    bundle.mergerElem = ChatMergerElem { false, QStringLiteral("周小满和沙盒摄影师的聊天记录"),
        { QStringLiteral("周小满：样片已经修好了，今晚发你确认一下？"), QStringLiteral("沙盒摄影师：好的，辛苦啦！") },
        { question, answer } };
    send(chat, cards, {}, group, bundle);
}
