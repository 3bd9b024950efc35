/*
 * Reads call messages and works out what kind of call event each one is and how to word it. The
 * format is nested: the outer object holds its "data" as a text, that text is itself an object,
 * and its own "data" holds the command. fromJSON() unpacks the levels in that order and flattens
 * them into one CallingMessage. getCallProtocolType() then derives the kind from the action
 * number, the command and two optional marks, and the wording and the group filter build on that
 * kind rather than on the raw fields.
 */
#include "chat/messages/CallingMessage.h"

#include "chat/messages/CustomMessageJson.h"
#include "models/common/JsonRecord.h"
#include "platform/chat/kit/ChatTranslation.h"

using Json = nlohmann::ordered_json;
using kolvane::chat::ChatTranslation;

namespace {
// The three levels of the format, each read by its own table.
struct Command {
    std::optional<QString> cmd;
    std::optional<QString> initialCallId;
    std::optional<QString> exclude;
    static Command fromJson(const Json& j);
    Json toJson() const;
};

const JsonRecord<Command>& commandTable()
{
    using T = JsonRecord<Command>;
    // Built on the first call and shared from then on, as are the two tables below.
    static const T t { T::maybe("cmd", &Command::cmd), T::maybe("initialCallId", &Command::initialCallId),
        // Anything but a text counts as no mark at all, true included.
        T::custom(
            "excludeFromHistoryMessage",
            [](const Json& v, Command& c, bool) {
                if (v.is_string())
                    c.exclude = QString::fromStdString(v.get<std::string>());
            },
            [](const Command& c) {
                return c.exclude ? Json(c.exclude->toStdString()) : Json(Json::value_t::discarded);
            }) };
    return t;
}
Command Command::fromJson(const Json& j) { return commandTable().read(j); }
Json Command::toJson() const { return commandTable().write(*this); }

// The object found inside the outer text. Its "data" is a real nested object, unlike the outer
// one.
struct Inner {
    std::optional<qint64> callType;
    std::optional<qint64> roomId;
    std::optional<qint64> callEnd;
    std::optional<bool> isGroup;
    Command data;
    static Inner fromJson(const Json& j);
    Json toJson() const;
};

const JsonRecord<Inner>& innerTable()
{
    using T = JsonRecord<Inner>;
    static const T t { T::maybe("call_type", &Inner::callType), T::maybe("room_id", &Inner::roomId),
        T::maybe("call_end", &Inner::callEnd), T::maybe("is_group", &Inner::isGroup),
        T::required("data", &Inner::data) };
    return t;
}
Inner Inner::fromJson(const Json& j) { return innerTable().read(j); }
[[maybe_unused]] Json Inner::toJson() const { return innerTable().write(*this); }

struct Outer {
    // Still JSON text at this level; fromJSON() parses it in a second step.
    QString data;
    std::optional<qint64> actionType;
    std::optional<qint64> timeout;
    std::optional<QString> inviter;
    QList<QString> inviteeList;
    std::optional<QString> inviteID;
};

const JsonRecord<Outer>& outerTable()
{
    using T = JsonRecord<Outer>;
    static const T t { T::required("data", &Outer::data), T::maybe("actionType", &Outer::actionType),
        T::maybe("timeout", &Outer::timeout), T::maybe("inviter", &Outer::inviter),
        T::required("inviteeList", &Outer::inviteeList), T::maybe("inviteID", &Outer::inviteID) };
    return t;
}
} // namespace

CallingMessage CallingMessage::fromJSON(const Json& outerJson)
{
    const Outer outer = outerTable().read(outerJson);
    const std::optional<Json> innerJson = CustomMessageJson::parseObject(outer.data);
    // A text that does not parse to an object makes the whole message unreadable, so no
    // half-filled record is returned.
    if (!innerJson)
        throw JsonReadError("\"data\" is not the text of an object");
    const Inner inner = Inner::fromJson(*innerJson);
    CallingMessage m;
    m.inviter = outer.inviter;
    m.inviteeList = outer.inviteeList;
    m.callType = inner.callType;
    m.actionType = outer.actionType;
    m.inviteID = outer.inviteID;
    m.callEnd = inner.callEnd;
    m.cmd = inner.data.cmd;
    m.initialCallId = inner.data.initialCallId;
    m.excludeFromHistoryMessage = inner.data.exclude;
    return m;
}

std::optional<CallingMessage> CallingMessage::getCallMessage(const std::optional<kolvane::chat::ChatCustomElem>& elem)
{
    if (!elem)
        return std::nullopt;
    return CustomMessageJson::parseRecord<CallingMessage>(elem->data);
}

// Only action 1 needs the command, since one number covers starting, joining and ending. "hangup"
// is an end unless the exclude mark is present, and "videoCall" is a new call unless it names an
// initial call. A missing action counts as 0 and gives unknown.
CallProtocolType CallingMessage::getCallProtocolType(const CallingMessage& m)
{
    const QString cmd = m.cmd.value_or(QString());
    switch (m.actionType.value_or(0)) {
    case 1:
        if (cmd == QLatin1String("hangup"))
            return m.excludeFromHistoryMessage ? CallProtocolType::hangup : CallProtocolType::end;
        if (cmd == QLatin1String("videoCall") || cmd == QLatin1String("audioCall"))
            return m.initialCallId ? CallProtocolType::midway : CallProtocolType::send;
        return CallProtocolType::unknown;
    case 2:
        return CallProtocolType::cancel;
    case 3:
        return CallProtocolType::accept;
    case 4:
        return CallProtocolType::reject;
    case 5:
        return CallProtocolType::timeout;
    default:
        return CallProtocolType::unknown;
    }
}

QString CallingMessage::getActionType(const CallingMessage& m)
{
    switch (getCallProtocolType(m)) {
    case CallProtocolType::send:
        return ChatTranslation::tr(QStringLiteral("发起通话"));
    case CallProtocolType::cancel:
        return ChatTranslation::tr(QStringLiteral("取消通话"));
    case CallProtocolType::accept:
        return ChatTranslation::tr(QStringLiteral("接受通话"));
    case CallProtocolType::reject:
        return ChatTranslation::tr(QStringLiteral("拒绝通话"));
    case CallProtocolType::timeout:
        return ChatTranslation::tr(QStringLiteral("超时未接听"));
    case CallProtocolType::end:
        return ChatTranslation::tr(QStringLiteral("通话结束"));
    // These kinds have no wording. They are listed instead of caught by a default, so a compiler
    // that warns about unhandled enumerators points here when a kind is added.
    case CallProtocolType::hangup:
    case CallProtocolType::midway:
    case CallProtocolType::unknown:
        break;
    }
    return QString();
}

// Both parts have at least two digits and minutes run past 59: 75 gives 01:15 and 3725 gives
// 62:05.
QString CallingMessage::getShowTime(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

// Unknown kinds pass, so a caller has to be ready for an empty wording from getActionType().
bool CallingMessage::isShowInGroup(const CallingMessage& m)
{
    const CallProtocolType type = getCallProtocolType(m);
    return type != CallProtocolType::hangup && type != CallProtocolType::midway && type != CallProtocolType::end;
}

// Narrower than the end kind, as it also asks for an invite id. A missing action or command
// compares unequal, so the result is then false.
bool CallingMessage::isGroupCallEndExist(const CallingMessage& m)
{
    return m.actionType == 1 && m.cmd == QStringLiteral("hangup") && !m.excludeFromHistoryMessage
        && m.inviteID.has_value();
}

QString CallingMessage::durationText(const QString& option) const
{
    // The option's name stands both in the text and in the options, and the two must match for the
    // value to be filled in. With "option2" and a call_end of 75, the text holds {{option2}} and
    // the value is 01:15; without call_end it is 00:00.
    return ChatTranslation::tr(QStringLiteral("通话时间：{{%1}}").arg(option),
        ChatTranslation::Options { { option, getShowTime(callEnd.value_or(0)) } });
}
