#pragma once

#include "app_export.h"
#include "chat/elements/CustomMessageItemBuilder.h"
#include "models/order/SimpleOrderInfoData.h"
#include "platform/chat/ChatConversation.h"
#include "platform/chat/ChatConversationListener.h"
#include "platform/chat/ChatMessage.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class CustomTIMUIKitChat;
class QDialog;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

// The chat of one conversation: the desktop header (back, title, the order's
// pictures for an order's group chat) over the chat area. Given a new record it
// starts over; answers for a conversation no longer shown are dropped. A title
// the chat service could not give is asked for again once it is back.
class APP_EXPORT ChatPage : public QWidget, public kolvane::chat::ChatConversationListener {
    Q_OBJECT
public:
    explicit ChatPage(std::optional<kolvane::chat::ChatConversation> conversation, QWidget* parent = nullptr);
    ~ChatPage() override;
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

    CustomTIMUIKitChat* chatView() const { return m_chat; }
    // The chat view's own title: the desk's typing notice (empty at first)
    // until a message that is not the desk's arrives, the title from then on.
    QString chatViewTitle() const;

    void onSyncServerFinish() override;

    // A join request the service refused to have answered.
    static inline const QString JoinAnswerFailedText = QStringLiteral("操作失败，请重试");
    std::optional<QString> typingTitle() const { return m_typingTitle; }

    // A location's description: the place name and, after "/////", the
    // address, where "null" means none.
    struct Place {
        QString name;
        std::optional<QString> address;
    };
    static Place splitLocation(const QString& description);
    // The marker page of the map at `base` (https only, else empty), every
    // value percent-encoded and the coordinates written with ".".
    static QUrl mapUrl(const QString& base, double latitude, double longitude, const Place& place);
    static QWidget* locationView(const kolvane::chat::ChatMessage& message, QWidget* parent = nullptr);
    // Where a sticker's picture lies: folder 4352 for "gcs", 4351 for "ys",
    // 4350 for "yz" names, and the "@2x.png" ending when it is missing.
    static QString emojiPathPrefix(const QString& name);
    static QString emojiPathSuffix(const QString& name);
    // A group message whose custom data is an object with "businessID" 1.
    static bool isGroupCallMessage(const kolvane::chat::ChatMessage& message);
    CustomMessageItemBuilder messageBuilders();

    // Opened as a page over another: the back arrow shows and leads there.
    bool canGoBack() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void start();
    QCoro::Task<> queryTitle(quint64 generation, QString conversationID);
    QCoro::Task<> fetchOrderSummary(quint64 generation, qint64 orderId);
    void openOrderPictures();
    void goBack();
    void beforeAdd(const kolvane::chat::ChatMessage& message);
    void showJoinRequests(const QString& groupID);
    // Accepts or refuses the request of `from`; the row goes once the service has it answered.
    static QCoro::Task<> answerJoinRequest(QPointer<QDialog> dialog, QPointer<CustomTIMUIKitChat> chat,
        QListWidget* list, QListWidgetItem* item, QPushButton* accept, QPushButton* refuse, QString groupID,
        QString from, bool accepting);

    std::optional<kolvane::chat::ChatConversation> m_conversation;
    quint64 m_generation = 0;
    bool m_isOrderChat = false;
    std::optional<qint64> m_orderId;
    std::optional<SimpleOrderInfoData> m_summary;
    bool m_isBuyer = false;
    QLabel* m_title = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_orderPictures = nullptr;
    CustomTIMUIKitChat* m_chat = nullptr;
    // Dropped (nothing) once a message that is not the desk's arrives.
    std::optional<QString> m_typingTitle = QString();
};
