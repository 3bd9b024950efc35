/*
 * Makes two round trips on the chat connection per pass, and repeats until the count from `sends`
 * holds still across a pass.
 */
#include "ChatSends.h"

#include "TestTasks.h"
#include "platform/chat/ChatClientManager.h"

void settleChatSends(const std::function<qsizetype()>& sends)
{
    kolvane::chat::ChatSdk& sdk = kolvane::chat::ChatClientManager::instance().sdk();
    qsizetype seen = 0;
    do {
        seen = sends();
        runTask(sdk.getTotalUnreadMessageCount());
        runTask(sdk.getTotalUnreadMessageCount());
    } while (sends() != seen);
}
