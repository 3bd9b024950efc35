/*
 * Checks that the chat records survive the way to JSON and back, write their keys in a fixed
 * order, tell an absent key from a set one and refuse values of the wrong type. One filled message
 * is the common sample: it is converted by itself, again as the last message of a conversation,
 * and then inspected key by key. Round trips are judged by the records' own equality, so a field
 * counts as covered only if that comparison reads it. Each test builds its own values and leaves
 * nothing behind for the next.
 */
#include "SuiteMain.h"
#include "platform/chat/ChatConversationPage.h"
#include "platform/chat/ChatCreatedMessage.h"
#include "platform/chat/ChatFriendApplicationList.h"
#include "platform/chat/ChatFriendInfo.h"
#include "platform/chat/ChatGroupApplication.h"
#include "platform/chat/ChatGroupInfo.h"
#include "platform/chat/ChatHistoryQuery.h"
#include "platform/chat/ChatMessageReactions.h"
#include "platform/chat/ChatMessageReceipt.h"
#include "platform/chat/ChatSendOptions.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/ChatUserStatus.h"

#include <QTest>

using namespace kolvane::chat;

namespace {

// Fills the text, custom, media, location, merger and tips elements side by side although elemType
// names only text, so one conversion runs through all these nested records. An element left out
// here would be unset on both sides and compare equal without having been tested.
ChatMessage messageWithEveryElement()
{
    ChatMessage m;
    m.msgID = "msg-7";
    m.id = "local-3";
    m.timestamp = 1700000000;
    m.seq = "12";
    m.status = MessageStatus::Recalled;
    m.elemType = ElemType::Text;
    m.isSelf = false;
    m.isPeerRead = true;
    m.needReadReceipt = true;
    m.priority = MessagePriority::High;
    m.sender = "txim42";
    m.nickName = "小明";
    m.faceUrl = "https://img.example/a.png";
    m.groupID = "@KWDX#5";
    m.cloudCustomData = R"({"isRevoke":true,"revokeByAdmin":false})";
    m.localCustomData = R"({"preview":1})";
    // An optional holding 0 is not equal to an empty one, so the zero has to be written out rather
    // than skipped as a default.
    m.localCustomInt = 0;
    m.groupAtUserList = { "txim7", AtType::AllMembers };
    m.textElem = ChatTextElem { "你好 {{option1}}" };
    m.customElem = ChatCustomElem { "group_create", "d", "e" };
    m.imageElem = ChatImageElem { "/tmp/p.jpg", { ChatImage { "u1", 0, 2048, 640, 480, "https://img/p" } } };
    m.soundElem = ChatSoundElem { "/tmp/v.m4a", "u2", 999, 5, "https://v" };
    m.videoElem = ChatVideoElem { "/tmp/v.mp4", "mp4", 1 << 20, 30, "https://vid", "/tmp/s.jpg", 320, 240, "https://s" };
    m.fileElem = ChatFileElem { "/tmp/f.pdf", "f.pdf", "u3", "https://f", 12345 };
    // Both numbers are sums of powers of two (113 + 1/4, 23 + 1/8), so they are exact in binary
    // and can be compared without a tolerance.
    m.locationElem = ChatLocationElem { "店/////北京路 1 号", 113.25, 23.125 };
    m.faceElem = ChatFaceElem { 4, "yz_01" };
    m.mergerElem = ChatMergerElem { false, "聊天记录", { "a: hi", "b: yo" }, { "msg-1", "msg-2" } };
    m.groupTipsElem = ChatGroupTipsElem { "@KWDX#5", 1,
        ChatGroupMember { "txim1", "Op", "card", "", "https://op", GroupMemberRole::Owner, 5 },
        { ChatGroupMember { "txim2", "N", "", "", "", GroupMemberRole::Member, 6 } },
        { ChatGroupChangeInfo { 1, "groupName", "新名字" } }, 3 };
    return m;
}

// A failing QCOMPARE returns from this helper, not from the test that called it, so the remaining
// records are still tried after a failure.
template <class T>
void roundTrips(const T& record)
{
    const auto json = record.toJson();
    QCOMPARE(T::fromJson(json), record);
    // Through text too, as the route parameter carries it.
    QCOMPARE(T::fromJson(ordered_json::parse(json.dump())), record);
}

} // namespace

class TestChatRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyRecordRoundTrips()
    {
        const auto message = messageWithEveryElement();
        roundTrips(message);

        ChatConversation conversation;
        conversation.conversationID = "group_@KWDX#5";
        conversation.type = ConversationType::Group;
        conversation.groupID = "@KWDX#5";
        conversation.groupType = GroupType::Work;
        conversation.showName = "订单 5";
        conversation.draftText = "草稿";
        conversation.draftTimestamp = 1700000001;
        conversation.unreadCount = 3;
        conversation.recvOpt = ReceiveOpt::NotNotify;
        conversation.isPinned = true;
        // Gives 1099511627785, which needs more than 32 bits. The cast has to come before the
        // shift, because an int cannot be shifted by 40.
        conversation.orderkey = (qint64(1) << 40) + 9;
        conversation.lastMessage = message;
        conversation.groupAtInfoList = { ChatGroupAtInfo { 11, AtType::AtMe }, ChatGroupAtInfo { 12, AtType::AtAll } };
        roundTrips(conversation);
        roundTrips(ChatConversationPage { { conversation, ChatConversation {} }, "40", false });

        // The records below are filled by position. A field inserted in the middle of one shifts
        // the values behind it, and where the types still fit, this compiles and the round trip
        // passes all the same.
        roundTrips(ChatCreatedMessage { "local-3", message });
        roundTrips(ChatSendOptions { "local-3", "", "@KWDX#5", MessagePriority::High, false, false, true, "{}", "" });
        roundTrips(ChatHistoryQuery { "txim2", "", 20, HistoryDirection::Newer, QString("msg-1") });
        roundTrips(ChatFriendInfo { "txim2", "老王", ChatUserInfo { "txim2", "王", "https://f", "签名", 1, 0, 0, 0, 0 } });
        roundTrips(ChatFriendApplicationList { 1, { ChatFriendApplication { "txim3", "三", "", 5, "", "加我", 1 } } });
        roundTrips(ChatGroupInfo { "g", GroupType::Public, "群", "n", "i", "f", "txim1", 5, 3, 400, 0 });
        roundTrips(ChatGroupApplication { "g", "txim9", "九", "", "txim1", 5, "让我进", "", 0, 0, 0 });
        roundTrips(ChatMessageReceipt { "msg-1", "txim2", "", true, 5, 0, 0 });
        roundTrips(ChatMessageReactions { "msg-1", { ChatReaction { "[微笑]", 2, { "a", "b" }, true } } });
        roundTrips(ChatUserStatus { "txim2", UserStatusType::Online, "" });
    }

    // ordered_json iterates in the order of insertion, so the list shows the order in which toJson
    // writes. The optional isSelf has its place among the first eight because the sample sets it.
    void keysFollowTheRecordOrder()
    {
        const auto json = messageWithEveryElement().toJson();
        QStringList keys;
        for (const auto& item : json.items())
            keys.append(QString::fromStdString(item.key()));
        QCOMPARE(keys.mid(0, 8), QStringList({ "msgID", "id", "timestamp", "seq", "status", "elemType", "isSelf", "isPeerRead" }));
        QVERIFY(json["imageElem"]["imageList"][0]["width"].is_number_integer());
        QVERIFY(json["locationElem"]["latitude"].is_number_float());
    }

    void absentOptionalKeysStayAbsent()
    {
        // The customer-service chat is opened with a conversation of four keys.
        const auto c = ChatConversation::fromJson(ordered_json::parse(
            R"({"conversationID":"c2c_customerservice","type":1,"userID":"customerservice","showName":"客服兼CEO"})"));
        QCOMPARE(c.userID, QStringLiteral("customerservice"));
        QVERIFY(!c.recvOpt.has_value());
        QVERIFY(!c.draftText.has_value());
        QVERIFY(!c.lastMessage.has_value());
        QCOMPARE(c.unreadCount, 0);
        QVERIFY(!c.toJson().contains("recvOpt"));

        // An explicit null reads like a missing key: isSelf is null in the text, localCustomInt is
        // not there, and both end up without a value.
        const auto m = ChatMessage::fromJson(ordered_json::parse(R"({"msgID":"x","isSelf":null})"));
        QVERIFY(!m.isSelf.has_value());
        QVERIFY(!m.localCustomInt.has_value());
    }

    // Type errors at several depths, in text that is valid JSON throughout, so the exception comes
    // from the record and not from the parser. The parser takes 1.0 for a real number although its
    // value is whole.
    void mistypedKeysAreRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("text as number") << QByteArray(R"({"msgID":5})");
        QTest::newRow("integer as real") << QByteArray(R"({"timestamp":1.0})");
        QTest::newRow("bool as text") << QByteArray(R"({"isSelf":"true"})");
        QTest::newRow("list item mistyped") << QByteArray(R"({"groupAtUserList":["a",1]})");
        QTest::newRow("nested element mistyped") << QByteArray(R"({"textElem":{"text":[]}})");
        QTest::newRow("element not an object") << QByteArray(R"({"customElem":"data"})");
    }
    void mistypedKeysAreRefused()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(ChatJsonError, ChatMessage::fromJson(ordered_json::parse(json.toStdString())));
    }
};

KOLVANE_GUILESS_TEST_CLASS(TestChatRecords)
#include "tst_chat_records.moc"
