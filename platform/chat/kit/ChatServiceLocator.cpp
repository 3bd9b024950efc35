/*
 * Holds the single registry object, built on first use, and empties it for tests.
 */
#include "platform/chat/kit/ChatServiceLocator.h"

namespace kolvane::chat {

ChatServiceLocator& ChatServiceLocator::instance()
{
    static ChatServiceLocator locator;
    return locator;
}

void ChatServiceLocator::resetForTest() { instance().m_objects.clear(); }

} // namespace kolvane::chat
