#pragma once

#include "ChatServiceDouble.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

// The chat service double with the seller signed in over the network client
// and each order's group made with both parties, for the notices the pictures
// page posts. One per executable; `reset` before each test.
class OrderChat {
public:
    static constexpr qint64 AppId = 1400000077;
    static inline const QByteArray Key = QByteArrayLiteral("order-pictures-chat-key");

    static OrderChat& shared();
    // A fresh service and client; the group of `orderId` holds both parties.
    bool reset(qint64 orderId, qint64 seller, qint64 buyer, QString* error);
    // Drops the client once every notice it was given has had its answer.
    void stop();

    // Each text the client sent to a group, in order: (group id, text).
    QList<QPair<QString, QString>> notices() const;
    ChatServiceDouble& service() { return *m_service; }

private:
    OrderChat() = default;
    qsizetype sendCount() const;
    void settle();

    std::unique_ptr<ChatServiceDouble> m_service;
    bool m_signedIn = false;
};
