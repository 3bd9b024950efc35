#include "platform/chat/kit/ChatThrottle.h"

namespace kolvane::chat {

ChatThrottle::ChatThrottle(int windowMs, std::function<void()> action, QObject* parent)
    : QObject(parent)
    , m_action(std::move(action))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(windowMs);
    // The action runs from the timer of this object: nothing once the owner is gone.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_action)
            m_action();
    });
}

void ChatThrottle::call()
{
    if (!m_timer.isActive())
        m_timer.start();
}

} // namespace kolvane::chat
