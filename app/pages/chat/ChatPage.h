#pragma once

#include "app_export.h"
#include "models/order/SimpleOrderInfoData.h"
#include "platform/chat/ChatConversation.h"

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QToolButton;

// The chat of one conversation: the desktop header (back, title, the order's
// pictures for an order's group chat) over the chat area. Given a new record it
// starts over; answers for a conversation no longer shown are dropped.
class APP_EXPORT ChatPage : public QWidget {
    Q_OBJECT
public:
    explicit ChatPage(std::optional<kolvane::chat::ChatConversation> conversation, QWidget* parent = nullptr);
    // From the route's "selectedConversation" JSON text; unreadable text gives none.
    static std::optional<kolvane::chat::ChatConversation> decode(const QString& json);

    void setConversation(const kolvane::chat::ChatConversation& conversation);
    std::optional<kolvane::chat::ChatConversation> conversation() const { return m_conversation; }
    QString title() const;
    bool isOrderChat() const { return m_isOrderChat; }
    // The summary of the order whose group chat is shown, once it has arrived.
    std::optional<SimpleOrderInfoData> orderSummary() const { return m_summary; }
    bool isBuyer() const { return m_isBuyer; }
    // The order id of an order's group ("@KWDX#" + decimal digits), else none.
    static std::optional<qint64> orderIdOf(const kolvane::chat::ChatConversation& conversation);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void start();
    QCoro::Task<> queryTitle(quint64 generation, QString conversationID);
    QCoro::Task<> fetchOrderSummary(quint64 generation, qint64 orderId);
    void openOrderPictures();
    void goBack();

    std::optional<kolvane::chat::ChatConversation> m_conversation;
    quint64 m_generation = 0;
    bool m_isOrderChat = false;
    std::optional<qint64> m_orderId;
    std::optional<SimpleOrderInfoData> m_summary;
    bool m_isBuyer = false;
    QLabel* m_title = nullptr;
    QToolButton* m_orderPictures = nullptr;
    QWidget* m_body = nullptr;
};
