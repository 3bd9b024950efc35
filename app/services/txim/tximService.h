#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

#include <functional>

#include <nlohmann/json_fwd.hpp>

class QWidget;

// Chat operations other parts of the client call; holds nothing.
class APP_EXPORT tximService {
public:
    static inline const QString CustomerServiceId = QStringLiteral("customerservice");
    static inline const QString CustomerServiceName = QStringLiteral("客服兼CEO");

    // Sends a text to a group chat; false after an error toast.
    QCoro::Task<bool> sendMessage(QWidget* context, QString groupId, QString text);
    // The same, telling `made` the id of the message made for it before it
    // goes: if its send fails the service may have it all the same (its
    // answer lost), and it may be sent again under that id.
    QCoro::Task<bool> sendMessage(
        QWidget* context, QString groupId, QString text, std::function<void(QString id)> made);
    // Sends a message whose send failed once more, with its id and text: a
    // service that has it already answers with it, and never shows it twice.
    // True once the service has it, or when nothing waits to be sent under
    // the id (a late answer came, or it was deleted); false after an error toast.
    QCoro::Task<bool> resendMessage(QWidget* context, QString messageId);
    // The total unread count (0 on any failure), also written to the counter.
    QCoro::Task<qint64> freshUnreadMessageCount();
    static void jumpToCustomerServiceChat();

    // How a conversation's chat page is opened; the router provides it, as
    // a service cannot reach the pages itself.
    using ChatPageOpener = void (*)(const nlohmann::ordered_json& conversation);
    static void setChatPageOpener(ChatPageOpener opener);
};
