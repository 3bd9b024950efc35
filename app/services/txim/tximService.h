#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json_fwd.hpp>

class QWidget;

// Chat operations other parts of the client call; holds nothing.
class APP_EXPORT tximService {
public:
    static inline const QString CustomerServiceId = QStringLiteral("customerservice");
    static inline const QString CustomerServiceName = QStringLiteral("客服兼CEO");

    // Sends a text to a group chat; false after an error toast.
    QCoro::Task<bool> sendMessage(QWidget* context, QString groupId, QString text);
    // The total unread count (0 on any failure), also written to the counter.
    QCoro::Task<qint64> freshUnreadMessageCount();
    static void jumpToCustomerServiceChat();

    // How a conversation's chat page is opened; the router provides it, as
    // a service cannot reach the pages itself.
    using ChatPageOpener = void (*)(const nlohmann::ordered_json& conversation);
    static void setChatPageOpener(ChatPageOpener opener);
};
