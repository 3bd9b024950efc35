#pragma once

#include "app_export.h"
#include "chat/elements/JumpBlink.h"
#include "chat/messages/CustomMessageKind.h"
#include "platform/chat/ChatMessage.h"

#include <QWidget>

#include <functional>

// The view of one custom message in the chat history, by the first kind it is
// recognised as: a call (tip in groups, bubble one-to-one), the group-created
// notice, a customer-service view, a share card, a link, a web link, else
// "[自定义]". Everything is made from the message each time; a jump that lands
// here starts one blink sequence (2.1 s), which only the customer-service view
// shows.
class APP_EXPORT CustomMessageElem : public QWidget {
    Q_OBJECT
public:
    using Send = std::function<void(const QString& text)>;

    CustomMessageElem(const kolvane::chat::ChatMessage& message, bool isShowJump, std::function<void()> clearJump,
        Send send, QWidget* parent = nullptr);

    CustomMessageKind kind() const { return m_kind; }
    bool isBlinking() const { return m_jump->isRunning(); }
    bool blinkFlag() const { return m_jump->isLit(); }
    // The row hands a new jump flag without making a new view.
    void setShowJump(bool isShowJump);

    // A web link's address, "http://" put in front when it has no scheme.
    static void launchWebURL(QWidget* context, const QString& address);

private:
    void build();
    QWidget* callElemBuilder();
    QWidget* renderMessageItem(QWidget* content);
    QWidget* shareCard(const QString& title, const QString& coverUrl, const QString& details, bool fit);

    kolvane::chat::ChatMessage m_message;
    Send m_send;
    CustomMessageKind m_kind = CustomMessageKind::Unknown;
    JumpBlink* m_jump = nullptr;
    QWidget* m_content = nullptr;
};
