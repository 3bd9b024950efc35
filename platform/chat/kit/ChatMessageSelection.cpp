/*
 * Keeps a list of chosen messages with no id twice, next to an on/off flag, and announces real
 * changes to either through one signal. Calls that alter nothing return early and stay silent. The
 * list can change while the flag is off, as setActive is the only method here that looks at it.
 */
#include "platform/chat/kit/ChatMessageSelection.h"

#include <algorithm>

namespace kolvane::chat {

void ChatMessageSelection::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // Emptied before the signal, so a slot that reads the selection sees it off and empty at once.
    if (!active)
        m_selected.clear();
    Q_EMIT changed();
}

QList<ChatMessage> ChatMessageSelection::selectedOldestFirst() const
{
    // Sorting works on a copy, so the stored list keeps the order of choosing.
    QList<ChatMessage> list = m_selected;
    std::stable_sort(list.begin(), list.end(), [](const ChatMessage& a, const ChatMessage& b) {
        if (a.timestamp != b.timestamp)
            return a.timestamp < b.timestamp;
        // Same second: the service's sequence, when both have one.
        if (a.seq && b.seq)
            return a.seq->toLongLong() < b.seq->toLongLong();
        return false;
    });
    return list;
}

bool ChatMessageSelection::contains(const QString& msgID) const
{
    // An empty id never matches, and add turns such messages away too.
    return !msgID.isEmpty()
        && std::any_of(m_selected.cbegin(), m_selected.cend(), [&](const ChatMessage& m) { return m.msgID == msgID; });
}

void ChatMessageSelection::add(const ChatMessage& message)
{
    if (message.msgID.isEmpty() || contains(message.msgID))
        return;
    m_selected.append(message);
    Q_EMIT changed();
}

void ChatMessageSelection::remove(const QString& msgID)
{
    if (m_selected.removeIf([&](const ChatMessage& m) { return m.msgID == msgID; }) > 0)
        Q_EMIT changed();
}

void ChatMessageSelection::toggle(const ChatMessage& message)
{
    if (contains(message.msgID))
        remove(message.msgID);
    else
        add(message);
}

void ChatMessageSelection::clear()
{
    if (m_selected.isEmpty())
        return;
    m_selected.clear();
    Q_EMIT changed();
}

} // namespace kolvane::chat
