/*
 * Runs table-driven checks on how custom chat messages are parsed, sorted into kinds and shortened
 * to a preview text. Helpers build the JSON: invite() gives the outer call object, inner() the
 * call details around a command, and call() nests the second in the first as a string. Most tests
 * come in pairs, where a _data slot fills named rows and the slot of the same name runs once per
 * row. Rows usually alter one field of a valid message, so a failure points at that field. The
 * tests share no state.
 */
#include "SuiteMain.h"
#include "chat/elements/CustomMessagePreview.h"
#include "chat/messages/CallingMessage.h"
#include "chat/messages/ContentShareMessage.h"
#include "chat/messages/CustomMessageJson.h"
#include "chat/messages/CustomMessageKind.h"
#include "chat/messages/GoodsShareMessage.h"
#include "chat/messages/LinkMessage.h"
#include "chat/messages/WebLinkMessage.h"
#include "platform/chat/ChatTypes.h"

#include <QTest>

using namespace kolvane::chat;
using Json = nlohmann::ordered_json;

namespace {
// Only data and extension matter to these tests, so the middle field of the element stays an empty
// string.
ChatCustomElem elemOf(const QString& data, const QString& extension = {})
{
    return ChatCustomElem { data, QString(), extension };
}

// A call message: the inner object is written as a JSON text in the outer "data".
QString call(Json outer, const Json& inner)
{
    // outer arrives by value, so this changes a copy and the caller's object stays usable for
    // further rows. Dumping inner first makes it a string value of outer, with its quotes escaped,
    // and not a nested object.
    outer["data"] = inner.dump();
    return QString::fromStdString(outer.dump());
}

// The valid base that rows alter by one assignment or erase(). actionType 1 leaves the kind open:
// with it, the inner command decides between send, midway, end and hangup, as callKinds_data()
// shows.
Json invite()
{
    return Json { { "inviter", "a" }, { "inviteeList", Json::array({ "b" }) }, { "inviteID", "i1" },
        { "actionType", 1 }, { "timeout", 30 } };
}

// The command goes under "data" as a real object here, unlike the outer "data", which holds text.
// Call type 1 is expected to read as voice and 2 as video.
Json inner(const Json& command, int callType = 1)
{
    return Json { { "call_type", callType }, { "room_id", 7 }, { "is_group", false }, { "data", command } };
}

// An empty groupID stands for a one-to-one chat. The same call data is recognized as Call without
// a group ID and as GroupCall with one.
ChatMessage customMessage(const QString& data, const QString& groupID = {}, const QString& extension = {})
{
    ChatMessage m;
    m.elemType = ElemType::Custom;
    m.customElem = elemOf(data, extension);
    m.groupID = groupID;
    return m;
}
} // namespace

// QTest stores column values as QVariant, and these declarations make both enums usable as column
// types. The macro specializes a Qt template, so it has to stay outside any namespace.
Q_DECLARE_METATYPE(CallProtocolType)
Q_DECLARE_METATYPE(CustomMessageKind)

// The custom message formats peers exchange, read strictly; their recognition
// order and their conversation-list previews.
class TestCustomMessageFormats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows that are no call still fill the kind and text columns, since a row needs a value for
    // each column, but callKinds() returns before comparing them.
    void callKinds_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("isCall");
        QTest::addColumn<CallProtocolType>("kind");
        QTest::addColumn<QString>("text");
        const Json audio { { "cmd", "audioCall" } };
        QTest::newRow("send") << call(invite(), inner(audio)) << true << CallProtocolType::send << "发起通话";
        // An initialCallId makes the call midway even when it is an empty string, so its presence
        // counts and not its content. In the row before, the key is absent and the kind is send.
        QTest::newRow("midway, empty initial id")
            << call(invite(), inner(Json { { "cmd", "audioCall" }, { "initialCallId", "" } })) << true
            << CallProtocolType::midway << "";
        QTest::newRow("hang-up, no mark")
            << call(invite(), inner(Json { { "cmd", "hangup" } })) << true << CallProtocolType::end << "通话结束";
        // Only the type of the mark differs from the next row: a boolean true leaves the kind at
        // end with its label, while the text "x" turns it into hangup with an empty label.
        QTest::newRow("hang-up, mark true counts as none")
            << call(invite(), inner(Json { { "cmd", "hangup" }, { "excludeFromHistoryMessage", true } })) << true
            << CallProtocolType::end << "通话结束";
        QTest::newRow("hang-up, text mark")
            << call(invite(), inner(Json { { "cmd", "hangup" }, { "excludeFromHistoryMessage", "x" } })) << true
            << CallProtocolType::hangup << "";
        QTest::newRow("other cmd") << call(invite(), inner(Json { { "cmd", "ring" } })) << true
                                   << CallProtocolType::unknown << "";
        // For actions 2 to 5 the outer number decides the kind. The inner command stays audioCall
        // in all these rows, yet the result moves from cancel through accept and reject to
        // timeout.
        Json cancel = invite();
        cancel["actionType"] = 2;
        QTest::newRow("cancel") << call(cancel, inner(audio)) << true << CallProtocolType::cancel << "取消通话";
        Json accept = invite();
        accept["actionType"] = 3;
        QTest::newRow("accept") << call(accept, inner(audio)) << true << CallProtocolType::accept << "接受通话";
        Json reject = invite();
        reject["actionType"] = 4;
        QTest::newRow("reject") << call(reject, inner(audio)) << true << CallProtocolType::reject << "拒绝通话";
        Json timeout = invite();
        timeout["actionType"] = 5;
        QTest::newRow("timeout") << call(timeout, inner(audio)) << true << CallProtocolType::timeout << "超时未接听";
        // An action outside 1 to 5 still gives a call message, but of unknown kind and with an
        // empty label. A missing action is treated the same way, while one of the wrong type
        // refuses the message, as "real action type" below shows.
        Json six = invite();
        six["actionType"] = 6;
        QTest::newRow("action 6") << call(six, inner(audio)) << true << CallProtocolType::unknown << "";
        Json none = invite();
        none.erase("actionType");
        QTest::newRow("no action") << call(none, inner(audio)) << true << CallProtocolType::unknown << "";

        // Format errors: no call message at all.
        Json nested = invite();
        // This bypasses call(), which would turn the object into text. The content equals that of
        // the valid send row, so only the encoding of "data" makes it fail.
        nested["data"] = inner(audio);
        QTest::newRow("outer data nested object")
            << QString::fromStdString(nested.dump()) << false << CallProtocolType::unknown << "";
        Json noInvitees = invite();
        noInvitees.erase("inviteeList");
        QTest::newRow("no invitee list") << call(noInvitees, inner(audio)) << false << CallProtocolType::unknown << "";
        Json numberInvitee = invite();
        // One wrong element refuses the whole message: "b" is a text, 3 is not.
        numberInvitee["inviteeList"] = Json::array({ "b", 3 });
        QTest::newRow("number in invitees")
            << call(numberInvitee, inner(audio)) << false << CallProtocolType::unknown << "";
        Json realAction = invite();
        // The library keeps 1.0 as a floating-point number and dumps it as 1.0, so it is still a
        // real after parsing. Being equal to 1 does not help, because the type has to be an
        // integer.
        realAction["actionType"] = 1.0;
        QTest::newRow("real action type") << call(realAction, inner(audio)) << false << CallProtocolType::unknown << "";
        Json textTimeout = invite();
        textTimeout["timeout"] = "30";
        QTest::newRow("text time-out") << call(textTimeout, inner(audio)) << false << CallProtocolType::unknown << "";
        // From here the inner object is damaged instead. It is parsed from its text in a second
        // step, and a fault there discards the outer message too.
        Json textGroup = inner(audio);
        textGroup["is_group"] = "no";
        QTest::newRow("text is_group") << call(invite(), textGroup) << false << CallProtocolType::unknown << "";
        Json realRoom = inner(audio);
        realRoom["room_id"] = 7.5;
        QTest::newRow("real room id") << call(invite(), realRoom) << false << CallProtocolType::unknown << "";
        Json noCommand = inner(audio);
        noCommand.erase("data");
        QTest::newRow("no command") << call(invite(), noCommand) << false << CallProtocolType::unknown << "";
        // The outer text is valid JSON, but the string in its "data" is not, so the second parse
        // fails.
        QTest::newRow("inner not JSON") << QString::fromStdString(
            Json { { "inviteeList", Json::array() }, { "data", "{oops" } }.dump())
                                        << false << CallProtocolType::unknown << "";
        QTest::newRow("not JSON") << "hello" << false << CallProtocolType::unknown << "";
        QTest::newRow("empty") << "" << false << CallProtocolType::unknown << "";
    }
    void callKinds()
    {
        QFETCH(QString, data);
        QFETCH(bool, isCall);
        QFETCH(CallProtocolType, kind);
        QFETCH(QString, text);
        const std::optional<CallingMessage> message = CallingMessage::getCallMessage(elemOf(data));
        // Compared before the early return, so that rows without a call check something too. The
        // return keeps the dereferences below away from an empty optional.
        QCOMPARE(message.has_value(), isCall);
        if (!message)
            return;
        QCOMPARE(CallingMessage::getCallProtocolType(*message), kind);
        QCOMPARE(CallingMessage::getActionType(*message), text);
    }

    // A message may carry no custom element at all, so the reader takes an optional and has to
    // answer nullopt with no call.
    void noElementIsNoCall() { QVERIFY(!CallingMessage::getCallMessage(std::nullopt)); }

    // A call_end alone does not make a call ended: 30 with action 1 does, 0 with action 1 does
    // not, and 30 with the cancelling action 2 does not either.
    void callTypesAndEnds_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("voice");
        QTest::addColumn<bool>("ended");
        const Json audio { { "cmd", "audioCall" } };
        Json ended = inner(audio);
        ended["call_end"] = 30;
        Json zero = inner(audio);
        zero["call_end"] = 0;
        Json cancelled = invite();
        cancelled["actionType"] = 2;
        Json noType = inner(audio);
        // A missing call_type counts as video, so isVoiceCall() is false for it just as for type
        // 2.
        noType.erase("call_type");
        QTest::newRow("voice, ended") << call(invite(), ended) << true << true;
        QTest::newRow("call_end 0") << call(invite(), zero) << true << false;
        QTest::newRow("cancelled with call_end") << call(cancelled, ended) << true << false;
        QTest::newRow("call_type 2 is video") << call(invite(), inner(audio, 2)) << false << false;
        QTest::newRow("no call_type is video") << call(invite(), noType) << false << false;
    }
    void callTypesAndEnds()
    {
        QFETCH(QString, data);
        QFETCH(bool, voice);
        QFETCH(bool, ended);
        const auto message = CallingMessage::getCallMessage(elemOf(data));
        // Ends the row when parsing failed, because the next lines dereference the optional.
        QVERIFY(message);
        QCOMPARE(message->isVoiceCall(), voice);
        QCOMPARE(message->isEnded(), ended);
    }

    // Minutes do not roll over into hours: 3600 / 60 gives "60:00" and 6000 / 60 gives "100:00",
    // so the first part can grow past two digits. Smaller parts are padded with a zero: 65 is 1
    // minute and 5 seconds, "01:05".
    void showTime_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "00:00";
        QTest::newRow("9") << qint64(9) << "00:09";
        QTest::newRow("65") << qint64(65) << "01:05";
        QTest::newRow("3600") << qint64(3600) << "60:00";
        QTest::newRow("6000") << qint64(6000) << "100:00";
    }
    void showTime()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(CallingMessage::getShowTime(seconds), text);
    }

    // The two flags are separate answers, not opposites. A send gives true and false, a hang-up
    // with an invite ID gives false and true, and an excluded hang-up or a midway call gives false
    // for both.
    void groupVisibility_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("showInGroup");
        QTest::addColumn<bool>("endExists");
        const Json hangup { { "cmd", "hangup" } };
        Json noInvite = invite();
        // Without its inviteID the hang-up still parses as a call, but it no longer counts as the
        // end of a group call.
        noInvite.erase("inviteID");
        QTest::newRow("send") << call(invite(), inner(Json { { "cmd", "audioCall" } })) << true << false;
        QTest::newRow("hang-up with invite id") << call(invite(), inner(hangup)) << false << true;
        QTest::newRow("hang-up without invite id") << call(noInvite, inner(hangup)) << false << false;
        // The text mark makes the kind hangup instead of end, so endExists is false although the
        // inviteID is present.
        QTest::newRow("excluded hang-up")
            << call(invite(), inner(Json { { "cmd", "hangup" }, { "excludeFromHistoryMessage", "1" } })) << false
            << false;
        QTest::newRow("midway") << call(invite(), inner(Json { { "cmd", "videoCall" }, { "initialCallId", "c" } }))
                                << false << false;
    }
    void groupVisibility()
    {
        QFETCH(QString, data);
        QFETCH(bool, showInGroup);
        QFETCH(bool, endExists);
        const auto message = CallingMessage::getCallMessage(elemOf(data));
        QVERIFY(message);
        QCOMPARE(CallingMessage::isShowInGroup(*message), showInGroup);
        QCOMPARE(CallingMessage::isGroupCallEndExist(*message), endExists);
    }

    // The rows fix the order in which formats are tried as well as the formats themselves. Some
    // texts fit more than one kind, so moving a check inside recognizeCustomMessage() can change
    // the result for valid messages.
    void recognition_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("groupID");
        QTest::addColumn<CustomMessageKind>("kind");
        const QString audio = call(invite(), inner(Json { { "cmd", "audioCall" } }));
        QTest::newRow("call, one to one") << audio << ""
                                          << "" << CustomMessageKind::Call;
        QTest::newRow("call, group") << audio << ""
                                     << "g1" << CustomMessageKind::GroupCall;
        QTest::newRow("group created") << "group_create"
                                       << ""
                                       << "g1" << CustomMessageKind::GroupCreated;
        // The marker has to match exactly. One trailing blank leaves a text that is neither the
        // marker nor JSON.
        QTest::newRow("group created and a blank") << "group_create "
                                                   << ""
                                                   << "" << CustomMessageKind::Unknown;
        // The card has a text field, which on its own is enough for a link, so the customer
        // service check has to come before the link check.
        QTest::newRow("desk card") << "{\"src\":\"customer_service\",\"type\":\"card\",\"title\":\"t\",\"text\":\"x\"}"
                                   << ""
                                   << "" << CustomMessageKind::CustomerService;
        // The extra key x does not disturb the match: unknown fields are ignored.
        QTest::newRow("goods")
            << "{\"title\":\"t\",\"cover_url\":\"https://a/b.jpg\",\"price_with_unit\":\"¥1\",\"goods_id\":3,\"x\":1}"
            << ""
            << "" << CustomMessageKind::GoodsShare;
        // A goods_id of "3" is text and not a number, so the goods format does not match. The
        // object then falls through to Link and not to Unknown.
        QTest::newRow("goods id as text is a link")
            << "{\"title\":\"t\",\"cover_url\":\"c\",\"price_with_unit\":\"¥1\",\"goods_id\":\"3\"}"
            << ""
            << "" << CustomMessageKind::Link;
        QTest::newRow("content") << "{\"title\":\"t\",\"cover_url\":\"c\",\"content_id\":4}"
                                 << ""
                                 << "" << CustomMessageKind::ContentShare;
        QTest::newRow("hole") << "{\"title\":\"t\",\"cover_url\":\"c\",\"hole_id\":5}"
                              << ""
                              << "" << CustomMessageKind::HoleShare;
        QTest::newRow("link") << "{\"link\":\"https://x\",\"text\":\"看看\"}"
                              << ""
                              << "" << CustomMessageKind::Link;
        // The link format has no required field. An object with neither link nor text still counts
        // as a link, while a wrongly typed one, such as the {"text":5} used below, does not.
        QTest::newRow("poll is a link") << "{\"businessID\":\"group_poll\",\"options\":[1,2]}"
                                        << ""
                                        << "" << CustomMessageKind::Link;
        // Unlike the text businessID above, the number 1 does not fall through to Link. Its data
        // "{}" has no invitee list and so is no call, which leaves Unknown.
        QTest::newRow("businessID 1, no call, nothing else") << "{\"businessID\":1,\"data\":\"{}\"}"
                                                             << ""
                                                             << "" << CustomMessageKind::Unknown;
        QTest::newRow("web link in extension")
            << ""
            << "{\"title\":\"标题\",\"hyperlinks_text\":{\"key\":\"打开\",\"value\":\"x.com\"}}"
            << "" << CustomMessageKind::WebLink;
        // The number under text stops data from being a link, and only then does the extension get
        // its turn.
        QTest::newRow("web link behind a non-link object") << "{\"text\":5}"
                                                           << "{\"title\":\"标题\"}"
                                                           << "" << CustomMessageKind::WebLink;
        QTest::newRow("web link with a numeric title") << ""
                                                       << "{\"title\":5}"
                                                       << "" << CustomMessageKind::Unknown;
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "" << CustomMessageKind::Unknown;
        // Valid JSON is not enough: the top level has to be an object.
        QTest::newRow("array") << "[1,2]"
                               << ""
                               << "" << CustomMessageKind::Unknown;
    }
    void recognition()
    {
        QFETCH(QString, data);
        QFETCH(QString, extension);
        QFETCH(QString, groupID);
        QFETCH(CustomMessageKind, kind);
        QCOMPARE(recognizeCustomMessage(customMessage(data, groupID, extension)), kind);
    }

    // Reads the formats directly to check field values, which recognition() does not see. It also
    // separates an absent optional field, which gives nullopt in an accepted message, from a null
    // or wrongly typed one, which refuses the message.
    void shareCardsKeepTheirFields()
    {
        const auto goods = GoodsShareMessage::of(elemOf("{\"title\":\"婚纱套餐\",\"cover_url\":\"https://a/"
                                                        "c.jpg\",\"price_with_unit\":\"¥2999\",\"goods_id\":12}"));
        QVERIFY(goods);
        QCOMPARE(goods->title, QStringLiteral("婚纱套餐"));
        QCOMPARE(goods->coverUrl, QStringLiteral("https://a/c.jpg"));
        QCOMPARE(goods->priceWithUnit, QStringLiteral("¥2999"));
        QCOMPARE(goods->goodsId, 12);
        QVERIFY(!ContentShareMessage::of(elemOf("{\"title\":\"t\",\"cover_url\":\"c\",\"content_id\":1.0}")));
        const auto link = getLinkMessage(elemOf("{\"link\":\"https://x\"}"));
        QVERIFY(link);
        QCOMPARE(link->text, std::nullopt);
        QVERIFY(!getLinkMessage(elemOf("{\"link\":null}")));
        // Data stays empty here because the web link is read from the extension. A hyperlinks_text
        // without its value is kept, with only that value unset.
        const auto web = getWebLinkMessage(elemOf({}, "{\"hyperlinks_text\":{\"key\":\"k\"}}"));
        QVERIFY(web && web->hyperlinksText);
        QCOMPARE(web->hyperlinksText->value, std::nullopt);
    }

    void oversizedOrDeepDataIsNotRead_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("read");
        // The JSON around the letters, {"text":""}, adds 11 characters, so this text is MaxBytes +
        // 11 long.
        const QString big
            = QString::fromStdString(Json { { "text", std::string(CustomMessageJson::MaxBytes, 'a') } }.dump());
        // MaxBytes - 20 letters plus the 11 characters around them make MaxBytes - 9, just inside
        // the limit.
        const QString fits
            = QString::fromStdString(Json { { "text", std::string(CustomMessageJson::MaxBytes - 20, 'a') } }.dump());
        // The outer object is one level and the loop adds MaxDepth arrays, so a limit of 32 gives
        // 33 levels. The valid text field in front would make this a link if depth were not
        // checked.
        QString deep = QStringLiteral("{\"text\":\"x\",\"a\":");
        for (int i = 0; i < CustomMessageJson::MaxDepth; ++i)
            deep += QLatin1Char('[');
        for (int i = 0; i < CustomMessageJson::MaxDepth; ++i)
            deep += QLatin1Char(']');
        deep += QLatin1Char('}');
        // With one array fewer, the object and the arrays together reach exactly MaxDepth, which
        // is still read: the limit is inclusive.
        QString deepEnough = QStringLiteral("{\"a\":");
        for (int i = 0; i < CustomMessageJson::MaxDepth - 1; ++i)
            deepEnough += QLatin1Char('[');
        for (int i = 0; i < CustomMessageJson::MaxDepth - 1; ++i)
            deepEnough += QLatin1Char(']');
        deepEnough += QLatin1Char('}');
        QTest::newRow("over 64 KiB") << big << false;
        QTest::newRow("just under") << fits << true;
        QTest::newRow("33 levels") << deep << false;
        QTest::newRow("32 levels") << deepEnough << true;
        // A hundred brackets would exceed the depth limit if they were counted blindly, so the
        // count has to skip the contents of strings.
        QTest::newRow("brackets inside a text do not count")
            << QStringLiteral("{\"text\":\"%1\"}").arg(QString(100, QLatin1Char('['))) << true;
    }
    void oversizedOrDeepDataIsNotRead()
    {
        QFETCH(QString, data);
        QFETCH(bool, read);
        // The limits have to hold for the single reader and for recognition alike: refused data
        // gives no link and no other kind.
        QCOMPARE(getLinkMessage(elemOf(data)).has_value(), read);
        QCOMPARE(
            recognizeCustomMessage(customMessage(data)), read ? CustomMessageKind::Link : CustomMessageKind::Unknown);
    }

    // A call preview is the call type in brackets, a colon and a label. For an ended call the
    // label is the duration, so call_end 65 gives "01:05" after its caption.
    void previews_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("preview");
        const Json audio { { "cmd", "audioCall" } };
        Json ended = inner(audio);
        ended["call_end"] = 65;
        Json videoCancel = invite();
        videoCancel["actionType"] = 2;
        Json unknownVoice = invite();
        // Action 9 maps to the unknown kind, whose label is empty, so only the bracketed type and
        // the colon remain.
        unknownVoice["actionType"] = 9;
        QTest::newRow("voice call ended") << call(invite(), ended) << "[语音通话]：通话时间：01:05";
        QTest::newRow("video call cancelled") << call(videoCancel, inner(audio, 2)) << "[视频通话]：取消通话";
        QTest::newRow("unknown voice call") << call(unknownVoice, inner(audio)) << "[语音通话]：";
        // The marker is previewed as a created group although this message has no group ID.
        QTest::newRow("group created") << "group_create"
                                       << "群聊创建成功！";
        // Cards and links share one generic text with unrecognized messages, so the preview does
        // not reveal which of them it stands for.
        QTest::newRow("goods card") << "{\"title\":\"t\",\"cover_url\":\"c\",\"price_with_unit\":\"1\",\"goods_id\":3}"
                                    << "[自定义]";
        QTest::newRow("link") << "{\"link\":\"https://x\",\"text\":\"看看\"}"
                              << "[自定义]";
        QTest::newRow("nothing") << ""
                                 << "[自定义]";
    }
    void previews()
    {
        QFETCH(QString, data);
        QFETCH(QString, preview);
        QCOMPARE(handleCustomMessage(customMessage(data)), preview);
    }
};

// The moc include below is needed because a Q_OBJECT class is defined in a .cpp file. It has to
// follow the class, since the generated code uses the full definition.
KOLVANE_TEST_CLASS(TestCustomMessageFormats)
#include "test_custom_message_formats.moc"
