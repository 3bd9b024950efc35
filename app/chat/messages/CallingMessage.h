#pragma once

#include "app_export.h"
#include "platform/chat/ChatCustomElem.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// The kind of a call-signalling message.
enum class CallProtocolType { send, cancel, accept, reject, timeout, end, hangup, midway, unknown };

// A call-signalling message as the calling peers write it into a custom
// element: an outer object whose "data" is the JSON text of an inner object,
// which carries the command object. Every type is checked strictly (1.0 is no
// integer); one misfit and the message is no call message. Nothing here
// places or answers calls: there is no calling service, the messages are shown.
struct APP_EXPORT CallingMessage {
    std::optional<QString> inviter;
    QStringList inviteeList;
    std::optional<qint64> callType;
    std::optional<qint64> actionType;
    std::optional<QString> inviteID;
    std::optional<qint64> callEnd;
    std::optional<QString> cmd;
    std::optional<QString> initialCallId;
    std::optional<QString> excludeFromHistoryMessage;

    // Nothing when the element is absent or its data is no call message.
    static std::optional<CallingMessage> getCallMessage(const std::optional<kolvane::chat::ChatCustomElem>& elem);
    // Throws JsonReadError on any format error.
    static CallingMessage fromJSON(const nlohmann::ordered_json& outer);

    static CallProtocolType getCallProtocolType(const CallingMessage& message);
    // "发起通话", "取消通话" …; empty for hang-ups, joins and unknown kinds.
    static QString getActionType(const CallingMessage& message);
    // Minutes and seconds, each at least two digits: 65 → "01:05", 6000 → "100:00".
    static QString getShowTime(qint64 seconds);
    static bool isShowInGroup(const CallingMessage& message);
    static bool isGroupCallEndExist(const CallingMessage& message);

    bool isVoiceCall() const { return callType == 1; }
    // Not cancelled and lasted at least a second.
    bool isEnded() const { return actionType != 2 && callEnd && *callEnd >= 1; }
    // "通话时间：" and the duration, through the given placeholder.
    QString durationText(const QString& option) const;
};
