#pragma once

#include "app_export.h"
#include "platform/chat/ChatConversation.h"

#include <QWidget>

#include <functional>

// One row of the conversation list: head picture with the unread badge, name, time
// and one line of the draft or the last message.
class APP_EXPORT CustomTIMUIKitConversationItem : public QWidget {
    Q_OBJECT
public:
    // A view for (last message, @-records) replacing the kit's summary, or none.
    using LastMessageBuilder
        = std::function<QWidget*(const kolvane::chat::ChatMessage&, const QList<kolvane::chat::ChatGroupAtInfo>&)>;

    CustomTIMUIKitConversationItem(const kolvane::chat::ChatConversation& conversation, bool selected,
        LastMessageBuilder lastMessageBuilder, QWidget* parent = nullptr);

    bool isMuted() const { return m_muted; }
    bool isHaveSecondLine() const;
    // "" without a badge; "·" for the muted dot; else the count or "99+".
    QString badgeText() const;
    QString timeText() const;
    QString previewText() const;

Q_SIGNALS:
    void tapped();
    void secondaryTapped(const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    kolvane::chat::ChatConversation m_conversation;
    bool m_selected;
    bool m_muted;
};
