/*
 * Creates the one shared announcer on first use and returns it.
 */
#include "platform/chat/kit/ChatMessageUpdates.h"

namespace kolvane::chat {

ChatMessageUpdates& ChatMessageUpdates::instance()
{
    static ChatMessageUpdates updates;
    return updates;
}

} // namespace kolvane::chat
