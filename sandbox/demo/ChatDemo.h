#pragma once

#include <QString>

class ChatServiceDouble;

// The demo world of the chat service for the sandbox account: customers with
// one-to-one chats and unread messages, order groups, a discussion group, and a
// customer-service peer that answers every text it is sent.
class ChatDemo {
public:
    static inline const QString CustomerService = QStringLiteral("customerservice");
    static inline const QString OrderGroup = QStringLiteral("@KWDX#2026121600001");
    static inline const QString SecondOrderGroup = QStringLiteral("@KWDX#2026121500007");
    static inline const QString DiscussGroup = QStringLiteral("im_discuss_sandbox");

    static void install(ChatServiceDouble& chat, qint64 userId = 10001);
};
