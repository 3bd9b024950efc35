#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"

#include <QObject>

namespace kolvane::chat {

// Multi-select of one chat view: whether it is on and which messages are chosen, in
// the order they were chosen. Rows and the multi-select panel follow its signal.
class APP_EXPORT ChatMessageSelection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isActive() const { return m_active; }
    // Turning it off forgets the chosen messages.
    void setActive(bool active);

    QList<ChatMessage> selected() const { return m_selected; }
    // The chosen messages, oldest first, as a forward sends them.
    QList<ChatMessage> selectedOldestFirst() const;
    bool contains(const QString& msgID) const;
    void add(const ChatMessage& message);
    void remove(const QString& msgID);
    void toggle(const ChatMessage& message);
    void clear();

Q_SIGNALS:
    void changed();

private:
    bool m_active = false;
    QList<ChatMessage> m_selected;
};

} // namespace kolvane::chat
