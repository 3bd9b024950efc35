/*
 * Fills the demo account's chats by sending ready-made messages through the chat double, under the
 * peers' names and the account's own. Small builders wrap text, custom JSON and call signalling
 * into a ChatMessage, and to() or inGroup() then sends it to one user or to a group. install first
 * registers the map page and its setting, then the two peers, and only then sends, so the
 * conversations read in the order of the calls below. The platform must be running by then,
 * because cover addresses and the map setting are built from its base address.
 */
#include "ChatMessagesDemo.h"

#include "ChatServiceDouble.h"
#include "PlatformDouble.h"
#include "demo/ChatDemo.h"
#include "platform/chat/ChatTypes.h"
#include "services/core/Settings.h"

#include <nlohmann/json.hpp>

using namespace kolvane::chat;
using Json = nlohmann::ordered_json;

namespace {
// A plain JSON string is sent as its bare words: Json("group_create") becomes group_create, where
// dump() would put quotes around it. Other values are sent as compact JSON text, with object keys
// in the order written, since Json is the ordered kind.
ChatMessage custom(const Json& data, const QString& extension = {})
{
    ChatMessage m;
    m.elemType = ElemType::Custom;
    m.customElem = ChatCustomElem { data.is_string() ? QString::fromStdString(data.get<std::string>())
                                                     : QString::fromStdString(data.dump()),
        QString(), extension };
    return m;
}

ChatMessage text(const QString& words)
{
    ChatMessage m;
    m.elemType = ElemType::Text;
    m.textElem = ChatTextElem { words };
    return m;
}

// A call-signalling message: the inner object travels as a JSON text.
ChatMessage callMessage(const QString& inviter, const QStringList& invitees, int actionType, const std::string& cmd,
    int callType, int callEnd = 0, bool group = false)
{
    // Made as an array from the start, so that an empty invitee list is written as [] and not as
    // null.
    Json list = Json::array();
    for (const QString& id : invitees)
        list.push_back(id.toStdString());
    // is_group follows the number of invitees alone. The group argument affects just the outer
    // businessID, so a message to one invitee in a group has is_group false and businessID 1.
    Json inner { { "call_type", callType }, { "room_id", 1001 }, { "is_group", invitees.size() > 1 },
        { "data", Json { { "cmd", cmd } } } };
    // The key is left out unless a positive value is given, so here only the two hangup messages
    // have it.
    if (callEnd > 0)
        inner["call_end"] = callEnd;
    Json outer { { "inviter", inviter.toStdString() }, { "inviteeList", list }, { "inviteID", "demo-call" },
        { "actionType", actionType }, { "timeout", 30 }, { "data", inner.dump() } };
    // Group calls carry the group-call mark.
    if (invitees.size() > 1 || group)
        outer["businessID"] = 1;
    return custom(outer);
}

void to(ChatServiceDouble& chat, const QString& from, const QString& receiver, const ChatMessage& message)
{
    ChatSendOptions options;
    options.receiver = receiver;
    chat.sendAs(from, message, options);
}

// Sets groupID where to() sets receiver; the other field keeps its default.
void inGroup(ChatServiceDouble& chat, const QString& from, const QString& groupID, const ChatMessage& message)
{
    ChatSendOptions options;
    options.groupID = groupID;
    chat.sendAs(from, message, options);
}
} // namespace

void ChatMessagesDemo::install(
    ChatServiceDouble& chat, PlatformDouble& platform, QHash<QString, QString>& settings, qint64 userId)
{
    const QUrl pictureBase = platform.baseUrl();
    // A plain marker page: the place's name and address, as text.
    platform.server().on("GET", MapPath, [](const RecordedRequest& r) {
        QString title;
        QString content;
        // Other keys are ignored, a repeated key keeps its last value, and a missing one leaves
        // its text empty.
        for (const auto& [key, value] : r.query) {
            if (key == QLatin1String("title"))
                title = value;
            if (key == QLatin1String("content"))
                content = value;
        }
        // Both values are escaped so that markup in the query shows as text. They go into one
        // arg() call, which fills both places in a single pass; with two chained calls a title
        // containing "%2" would itself be replaced by the content.
        const QByteArray html
            = QStringLiteral("<!doctype html><meta charset=\"utf-8\"><title>%1</title><h1>%1</h1><p>%2</p>")
                  .arg(title.toHtmlEscaped(), content.toHtmlEscaped())
                  .toUtf8();
        return SandboxResponse::bytes(html, "text/html; charset=utf-8");
    });
    // MapPath begins with a slash, so it replaces any path of the base address and matches the
    // route registered above.
    settings.insert(Settings::MapUrl, pictureBase.resolved(QUrl(MapPath)).toString());

    const QString me = QStringLiteral("txim") + QString::number(userId);
    auto& engine = chat.engine();
    ChatUserInfo cards;
    cards.userID = CardsPeer;
    cards.nickName = QStringLiteral("周小满");
    engine.addUser(cards);
    ChatUserInfo calls;
    calls.userID = CallsPeer;
    calls.nickName = QStringLiteral("陈摄影");
    engine.addUser(calls);
    chat.befriend(CardsPeer, me);
    chat.befriend(CallsPeer, me);
    // Gives a std::string because the JSON library does not take a QString. cover(1) ends in
    // demo/orders/cover-1.jpg.
    const auto cover = [&pictureBase](int n) {
        return pictureBase.resolved(QUrl(QStringLiteral("demo/orders/cover-%1.jpg").arg(n))).toString().toStdString();
    };

    // Calls, one to one.
    to(chat, CallsPeer, me, callMessage(CallsPeer, { me }, 1, "audioCall", 1));
    // The inviter stays the one who began the call, whoever sends the message: here the account
    // sends and CallsPeer is still named as inviter.
    to(chat, me, CallsPeer, callMessage(CallsPeer, { me }, 3, "audioCall", 1));
    to(chat, CallsPeer, me, callMessage(CallsPeer, { me }, 1, "hangup", 1, 65));
    to(chat, me, CallsPeer, callMessage(me, { CallsPeer }, 1, "videoCall", 2));
    to(chat, CallsPeer, me, callMessage(me, { CallsPeer }, 2, "videoCall", 2));
    to(chat, CallsPeer, me, text(QStringLiteral("刚才在开车，晚点视频。")));

    // Calls in a group, with its creation notice.
    ChatGroupInfo group;
    group.groupID = CallsGroup;
    group.groupType = GroupType::Work;
    group.groupName = QStringLiteral("外景拍摄小组");
    group.owner = me;
    // The group has to exist before the sends below, and everyone who writes in it is in this
    // member list.
    engine.createGroup(group, { me, CallsPeer, CardsPeer });
    inGroup(chat, me, CallsGroup, custom(Json("group_create")));
    inGroup(chat, CallsPeer, CallsGroup, callMessage(CallsPeer, { me, CardsPeer }, 1, "audioCall", 1));
    // With a single invitee the count alone would not set the group mark, so the last argument
    // asks for it. The calls with two invitees get it without.
    inGroup(chat, CardsPeer, CallsGroup, callMessage(CallsPeer, { CardsPeer }, 3, "audioCall", 1, 0, true));
    inGroup(chat, me, CallsGroup, callMessage(CallsPeer, { me }, 4, "audioCall", 1, 0, true));
    inGroup(chat, CallsPeer, CallsGroup, callMessage(CallsPeer, { me, CardsPeer }, 1, "hangup", 1, 125));
    inGroup(chat, CardsPeer, CallsGroup, text(QStringLiteral("下次外景定在周六上午。")));

    // Share cards, links and a web link.
    to(chat, CardsPeer, me,
        custom(Json { { "title", "婚纱外景全天套餐" }, { "cover_url", cover(0) }, { "price_with_unit", "¥3999/套" },
            { "goods_id", 301 } }));
    // The share cards have the same title and cover keys and differ in the id they hold: goods_id,
    // content_id or hole_id.
    to(chat, CardsPeer, me,
        custom(Json { { "title", "西湖边的清晨样片分享" }, { "cover_url", cover(1) }, { "content_id", 88 } }));
    to(chat, CardsPeer, me,
        custom(Json { { "title", "互关墙：最美外景地" }, { "cover_url", cover(2) }, { "hole_id", 5 } }));
    to(chat, CardsPeer, me,
        custom(Json { { "text", "这是我们上次拍摄的花絮" }, { "link", "https://example.com/behind-the-scenes" } }));
    to(chat, CardsPeer, me, custom(Json { { "businessID", "group_poll" }, { "title", "投票：拍摄地点" } }));
    // The data is only the bare word web_link; the title, description and link travel as JSON text
    // in the extension.
    ChatMessage web = custom(Json("web_link"),
        QString::fromStdString(Json { { "title", "拍摄须知 " }, { "description", "请提前十分钟到达拍摄地点。" },
            { "hyperlinks_text", Json { { "key", "点击查看" }, { "value", "example.com/notice" } } } }
                                   .dump()));
    to(chat, CardsPeer, me, web);
    to(chat, CardsPeer, me, text(QStringLiteral("以上是我想要的风格，参考一下~ https://example.com/style")));
    ChatMessage place;
    place.elemType = ElemType::Location;
    // Name and address share one string, divided by five slashes. The longitude comes first, then
    // the latitude.
    place.locationElem
        = ChatLocationElem { QStringLiteral("西湖音乐喷泉/////浙江省杭州市西湖区湖滨路"), 120.1629, 30.2572 };
    to(chat, CardsPeer, me, place);

    // The customer-service desk's own card.
    to(chat, ChatDemo::CustomerService, me,
        custom(Json { { "src", "customer_service" }, { "type", "card" }, { "title", "服务评价" },
            { "text", "本次服务已结束，欢迎随时联系客服。" } }));
}
