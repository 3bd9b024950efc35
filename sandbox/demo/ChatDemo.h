#pragma once

#include <QString>

class ChatServiceDouble;

// The demo world of the chat service for the sandbox account: customers with
// one-to-one chats and unread messages, order groups, a discussion group, and a
// customer-service peer that answers every text it is sent. The two order
// groups belong to orders of the orders demo: one with pictures to manage in
// which the account is the buyer, one of another goods type.
class ChatDemo {
public:
    static inline const QString CustomerService = QStringLiteral("customerservice");
    static inline const QString OrderGroup = QStringLiteral("@KWDX#20251205");
    static inline const QString SecondOrderGroup = QStringLiteral("@KWDX#20251204");
    static inline const QString DiscussGroup = QStringLiteral("im_discuss_sandbox");

    static void install(ChatServiceDouble& chat, qint64 userId = 10001);
};
