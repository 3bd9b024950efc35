#pragma once

#include "app_export.h"
#include "platform/chat/ChatConversation.h"
#include "platform/chat/ChatMessageListener.h"
#include "utils/tximUtils/custom_ui/CustomTIMUIKitHistoryMessageListItem.h"

#include <QCoroTask>
#include <QScrollArea>

class QLabel;
class QVBoxLayout;

// The message history of one conversation, newest at the bottom: the newest
// page on open, an older page when scrolled to the top (one load at a time,
// the loading dots above meanwhile), new and changed messages as the service
// reports them. A failed load keeps the history open for the next scroll.
class APP_EXPORT CustomTIMUIKitHistoryMessageList : public QScrollArea, public kolvane::chat::ChatMessageListener {
    Q_OBJECT
public:
    static constexpr int PageSize = 20;

    struct Hooks {
        // Before a new message is added; it is added unchanged.
        std::function<void(const kolvane::chat::ChatMessage&)> beforeAdd;
        // Whether a message shows at all.
        std::function<bool(const kolvane::chat::ChatMessage&)> isShown;
    };

    explicit CustomTIMUIKitHistoryMessageList(QWidget* parent = nullptr);
    ~CustomTIMUIKitHistoryMessageList() override;

    void setEnvironment(const CustomTIMUIKitHistoryMessageListItem::Environment& environment);
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // Forgets the shown conversation and loads the newest page of this one.
    void open(const kolvane::chat::ChatConversation& conversation);

    // A message of this device: put in, or put in place of the one with its id.
    void upsert(const kolvane::chat::ChatMessage& message);
    void removeMessage(const QString& msgID);
    void setJumpTarget(const QString& msgID);
    // Brings the message into view and makes it blink, loading older pages
    // (40 at a time) until it is found; "无法定位到原消息" when the history ends first.
    void jumpTo(const QString& msgID);
    static inline const QString CannotFindText = QStringLiteral("无法定位到原消息");
    QString jumpTarget() const { return m_jumpMsgID; }

    // Newest first, as loaded and not hidden.
    QList<kolvane::chat::ChatMessage> messages() const;
    QList<CustomTIMUIKitHistoryMessageListItem*> rows() const;
    bool hasMoreOlder() const { return m_moreOlder; }
    bool isLoading() const { return m_loading; }
    bool isAtBottom() const;

    // Loads the page before the oldest loaded message, unless one is loading
    // or the history has no more.
    void loadOlder();

    // ChatMessageListener
    void onRecvNewMessage(const kolvane::chat::ChatMessage& message) override;
    void onRecvMessageRevoked(const QString& msgID) override;
    void onRecvMessageModified(const kolvane::chat::ChatMessage& message) override;
    void onRecvC2CReadReceipt(const QList<kolvane::chat::ChatMessageReceipt>& receipts) override;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> load(quint64 generation, std::optional<QString> lastMsgID, int count = PageSize);
    bool belongsHere(const kolvane::chat::ChatMessage& message) const;
    void rebuild(bool keepBottomDistance);
    void markRead();
    static QString keyOf(const kolvane::chat::ChatMessage& message);

    kolvane::chat::ChatConversation m_conversation;
    bool m_open = false;
    quint64 m_generation = 0;
    QList<kolvane::chat::ChatMessage> m_messages; // newest first
    bool m_moreOlder = false;
    bool m_loading = false;
    int m_fromBottom = 0;
    QString m_jumpMsgID;
    QString m_pendingJump;
    Hooks m_hooks;
    CustomTIMUIKitHistoryMessageListItem::Environment m_env;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_loadingDots = nullptr;
};
