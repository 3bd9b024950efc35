#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"

#include <QCoroTask>
#include <QDialog>
#include <QWidget>

class QLabel;
class QVBoxLayout;
class CustomMergerMessageList;

// A merged forward in a row: a card with its title, up to four summary lines and the
// footer "聊天记录"; a click opens the list of the messages it carries.
class APP_EXPORT CustomMergerElem : public QWidget {
    Q_OBJECT
public:
    static inline const QString FooterText = QStringLiteral("聊天记录");
    static constexpr int Width = 240;

    CustomMergerElem(const kolvane::chat::ChatMessage& message, bool isSelf, QWidget* parent = nullptr);

    // Opens the list over this card's window; the list deletes itself when closed.
    CustomMergerMessageList* open();

Q_SIGNALS:
    void opened(CustomMergerMessageList* list);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    kolvane::chat::ChatMessage m_message;
};

// The messages of a merged forward, oldest first, each with its sender's name and time:
// texts as plain text, pictures, voice, video and files in their own views (they open and
// download as in the chat), a merged forward inside it again as a card. The service
// hands them out only for a merged forward the user can see.
class APP_EXPORT CustomMergerMessageList : public QDialog {
    Q_OBJECT
public:
    static inline const QString LoadingText = QStringLiteral("加载中…");
    static inline const QString FailedText = QStringLiteral("聊天记录加载失败");
    static inline const QString CloseText = QStringLiteral("关闭");

    CustomMergerMessageList(QWidget* over, const kolvane::chat::ChatMessage& merger);

    // The rows shown, once loaded (empty before and after a failure).
    QList<kolvane::chat::ChatMessage> messages() const { return m_messages; }
    QLabel* stateLabel() const { return m_state; }
    // One forwarded message of the list: sender and time above its content.
    static QWidget* entry(const kolvane::chat::ChatMessage& message);

Q_SIGNALS:
    void loaded(bool ok);

private:
    QCoro::Task<> load(QString msgID);

    QList<kolvane::chat::ChatMessage> m_messages;
    QLabel* m_state = nullptr;
    QVBoxLayout* m_rows = nullptr;
};
