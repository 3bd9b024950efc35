#include "ChatActionsDemo.h"

#include "ChatServiceDouble.h"
#include "demo/ChatMessagesDemo.h"
#include "platform/chat/ChatTypes.h"

using namespace kolvane::chat;

namespace {
ChatMessage text(const QString& words)
{
    ChatMessage m;
    m.elemType = ElemType::Text;
    m.textElem = ChatTextElem { words };
    return m;
}

QString send(ChatServiceDouble& chat, const QString& from, const QString& receiver, const QString& groupID,
    const ChatMessage& message)
{
    ChatSendOptions options;
    options.receiver = receiver;
    options.groupID = groupID;
    const auto sent = chat.sendAs(from, message, options);
    return sent.ok() ? sent.data.msgID : QString();
}
} // namespace

void ChatActionsDemo::install(ChatServiceDouble& chat, qint64 userId)
{
    const QString me = QStringLiteral("txim") + QString::number(userId);
    const QString cards = ChatMessagesDemo::CardsPeer;
    const QString calls = ChatMessagesDemo::CallsPeer;
    const QString group = ChatMessagesDemo::CallsGroup;

    const QString question = send(chat, cards, me, {}, text(QStringLiteral("样片已经修好了，今晚发你确认一下？")));
    const QString answer = send(chat, me, cards, {}, text(QStringLiteral("好的，辛苦啦！")));
    chat.reactAs(me, question, QStringLiteral("✔️"));
    chat.reactAs(cards, answer, QStringLiteral("❤️"));
    chat.reactAs(cards, answer, QStringLiteral("😊"));

    const QString plan = send(chat, calls, {}, group, text(QStringLiteral("周六早上七点在西湖边集合，记得带反光板。")));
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
}
