/*
 * Seeds the chat service with accounts, friendships, one-to-one chats and groups, then leaves two
 * things running: a customer-service session that answers texts, and a listener that waits for the
 * demo account's first login. Accounts come first, because friendships, messages and groups refer
 * to their ids, and each group is created before anyone writes in it. The order of the messages
 * sets the order of the conversation list. The answering session starts only after the history is
 * written, so it does not reply to the seeded texts.
 */
#include "ChatDemo.h"

#include "ChatServiceDouble.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/net/ChatWireEventWriter.h"

#include <QObject>
#include <QTimer>

#include <memory>

using namespace kolvane::chat;

namespace {
// Stays signed in as the customer-service account and answers each text a little later.
class AnsweringPeer : public QObject, public ChatWireEventWriter {
public:
    // The chat service is the parent and so owns this object; nobody else needs to keep a pointer
    // to it.
    AnsweringPeer(ChatServiceDouble& chat, const QString& userID)
        : QObject(&chat)
        , m_chat(chat)
        , m_userID(userID)
    {
        signIn();
    }
    ~AnsweringPeer() override { m_chat.engine().logout(this); }

    // A send written as the desk on the service side (the demo's own desk card,
    // a script) signs this session out; the desk signs in again to go on
    // answering, once that send is through.
    void engineKickedOffline() override
    {
        // The zero delay runs the login from the event loop, after the call that caused the
        // sign-out has returned. Signing in directly here would happen in the middle of that send.
        QTimer::singleShot(0, this, [this] { signIn(); });
    }

    void engineNewMessage(const ChatMessage& message) override
    {
        // Skipping its own messages keeps the desk from answering itself. Group messages and those
        // without a text element get no answer either.
        if (message.sender == m_userID || !message.groupID.isEmpty() || !message.textElem)
            return;
        // Sender and text are copied because the message is only a reference and the timer runs
        // 800 ms later.
        const QString to = message.sender;
        const QString said = message.textElem->text;
        QTimer::singleShot(800, this, [this, to, said] {
            ChatMessage answer;
            answer.elemType = ElemType::Text;
            answer.textElem = ChatTextElem { QStringLiteral("您好，客服已收到：") + said };
            ChatSendOptions options;
            options.receiver = to;
            // The answer goes through this object's own session and not through sendAs, which
            // would sign the desk out.
            m_chat.engine().send(this, answer, options);
        });
    }

protected:
    // Events written through the base class are dropped, since there is no connection behind this
    // peer; it acts on the engine's callbacks above instead.
    void sendEvent(const QString&, const ordered_json&) override { }

private:
    // Each login gets a new signature valid for 365 days, so it does not run out during a demo
    // run.
    void signIn() { m_chat.engine().login(this, m_userID, m_chat.signatureFor(m_userID, 365 * 24 * 3600)); }

    ChatServiceDouble& m_chat;
    QString m_userID;
};

ChatUserInfo user(const QString& id, const QString& nickName)
{
    ChatUserInfo info;
    info.userID = id;
    info.nickName = nickName;
    return info;
}

ChatMessage textMessage(const QString& text)
{
    ChatMessage m;
    m.elemType = ElemType::Text;
    m.textElem = ChatTextElem { text };
    return m;
}

// The result of the send is not looked at, so a refused message would simply be absent from the
// demo.
void say(ChatServiceDouble& chat, const QString& from, const QString& to, const QString& text)
{
    ChatSendOptions options;
    options.receiver = to;
    chat.sendAs(from, textMessage(text), options);
}

void sayInGroup(ChatServiceDouble& chat, const QString& from, const QString& groupID, const ChatMessage& message)
{
    ChatSendOptions options;
    options.groupID = groupID;
    chat.sendAs(from, message, options);
}

ChatGroupInfo group(const QString& id, const QString& name, const QString& owner)
{
    ChatGroupInfo info;
    info.groupID = id;
    info.groupType = GroupType::Work;
    info.groupName = name;
    info.owner = owner;
    return info;
}
} // namespace

void ChatDemo::install(ChatServiceDouble& chat, qint64 userId)
{
    const QString me = QStringLiteral("txim") + QString::number(userId);
    const QString zhang = QStringLiteral("txim20001");
    const QString emma = QStringLiteral("txim20002");
    const QString eight = QStringLiteral("txim20003");
    const QString nameless = QStringLiteral("txim20004");
    const QString li = QStringLiteral("txim20005");
    auto& engine = chat.engine();
    engine.addUser(user(me, QStringLiteral("沙盒摄影师")));
    engine.addUser(user(zhang, QStringLiteral("张晓雯")));
    engine.addUser(user(emma, QStringLiteral("Emma Li")));
    engine.addUser(user(eight, QStringLiteral("8号新娘")));
    // An account without a nickname, so the views have to show something else in its place.
    engine.addUser(user(nameless, QString()));
    engine.addUser(user(li, QStringLiteral("李先生")));
    engine.addUser(user(CustomerService, QStringLiteral("客服小助手")));
    // 李先生 is left out on purpose of the list: he has a chat with the demo account without being
    // made a friend here.
    for (const auto& friendID : { zhang, emma, eight, nameless, CustomerService })
        chat.befriend(friendID, me);

    // Conversations come out newest first, so the oldest are written first.
    say(chat, me, li, QStringLiteral("李先生您好，样片已经上传，请查收。"));
    say(chat, li, me, QStringLiteral("收到，谢谢！"));
    say(chat, nameless, me, QStringLiteral("请问周末还有档期吗？"));
    say(chat, emma, me, QStringLiteral("Hi! Could we move the shoot to Saturday?"));
    say(chat, me, emma, QStringLiteral("Sure, Saturday 10:00 works."));
    say(chat, emma, me, QStringLiteral("Great, see you then."));
    say(chat, eight, me, QStringLiteral("精修图什么时候可以好呀？"));
    say(chat, eight, me, QStringLiteral("我们想赶在婚礼前看到。"));

    // Each group gets its message right after it is created, which places it among the chats by
    // time. The owner is listed as a member too.
    engine.createGroup(group(SecondOrderGroup, QStringLiteral("订单 20251204"), me), { me, li, CustomerService });
    sayInGroup(chat, li, SecondOrderGroup, textMessage(QStringLiteral("底片已经选好了。")));
    engine.createGroup(group(DiscussGroup, QStringLiteral("摄影师交流群"), me), { me, emma, eight });
    sayInGroup(chat, emma, DiscussGroup, textMessage(QStringLiteral("今天的光线真不错。")));
    engine.createGroup(group(OrderGroup, QStringLiteral("订单 20251205"), me), { me, zhang, CustomerService });
    sayInGroup(chat, CustomerService, OrderGroup, textMessage(QStringLiteral("订单已创建，请摄影师确认拍摄时间。")));
    ChatMessage custom;
    custom.elemType = ElemType::Custom;
    // The first field is JSON text that names the kind of message and its order; the second is a
    // readable description.
    custom.customElem = ChatCustomElem { QStringLiteral("{\"businessID\":\"order\",\"orderId\":\"20251205\"}"),
        QStringLiteral("订单消息"), QString() };
    sayInGroup(chat, zhang, OrderGroup, custom);
    sayInGroup(chat, zhang, OrderGroup, textMessage(QStringLiteral("@沙盒摄影师 明天下午可以吗？")));
    say(chat, zhang, me, QStringLiteral("您好，我是订单 20251205 的摄影师张晓雯。"));
    say(chat, zhang, me, QStringLiteral("想确认一下拍摄地点。"));
    // As the last message written here, this puts the customer-service chat above the other seeded
    // ones.
    say(chat, CustomerService, me, QStringLiteral("欢迎使用沙盒，给我发消息试试吧。"));

    // Created last because the seeded messages sent as this account would otherwise sign its
    // session out, and not stored because the chat service owns it.
    new AnsweringPeer(chat, CustomerService);

    // Someone waits to join the photographers' group; someone else asks while the account is signed in.
    const QString zhao = QStringLiteral("txim20010");
    const QString sun = QStringLiteral("txim20011");
    engine.addUser(user(zhao, QStringLiteral("赵同学")));
    engine.addUser(user(sun, QStringLiteral("孙摄影")));
    // This request is made at once, so it is already waiting when the account first signs in.
    chat.applyToJoinGroup(zhao, DiscussGroup, QStringLiteral("想跟大家学习拍摄"));

    // A new customer asks to be a friend a little after the account first signs in.
    const QString wang = QStringLiteral("txim20006");
    engine.addUser(user(wang, QStringLiteral("王女士")));
    // The flag is shared because the handler outlives this function. It limits the requests below
    // to the first login, so signing out and in again does not repeat them.
    auto asked = std::make_shared<bool>(false);
    QObject::connect(
        &chat, &ChatServiceDouble::requestReceived, &chat, [&chat, me, wang, sun, asked](const ChatRecordedCall& call) {
            // The desk's own logins and those of other accounts arrive here as well and are passed
            // over. A call without a "userID" compares as an empty string and does not match.
            if (*asked || call.operation != QLatin1String("login")
                || call.arguments.value("userID", std::string()) != me.toStdString())
                return;
            *asked = true;
            // The friend request comes 3 seconds after the login and the group request 20 seconds
            // after it, so both arrive while the client is running and at separate moments. Using
            // the chat service as context cancels the timers if it is destroyed first.
            QTimer::singleShot(3000, &chat,
                [&chat, me, wang] { chat.applyForFriendship(wang, me, QStringLiteral("您好，想预约婚纱照拍摄")); });
            QTimer::singleShot(20000, &chat,
                [&chat, sun] { chat.applyToJoinGroup(sun, DiscussGroup, QStringLiteral("也想加入交流群")); });
        });
}
