#pragma once

#include "app_export.h"
#include "platform/chat/ChatConversation.h"
#include "platform/chat/ChatResult.h"

#include <QCoroTask>

namespace kolvane::chat {

class ChatConversationModel;

// What the conversation views ask of the chat client, applied to the kit's
// conversation model: pages of conversations (one page load at a time), pinning,
// deleting and clearing a conversation's history. Start-up registers one with the
// service locator. While it lives, the model hears the client's conversation events.
class APP_EXPORT ChatConversationController {
public:
    static constexpr int PageSize = 40;
    static constexpr int RefreshSize = 100;

    ChatConversationController();
    explicit ChatConversationController(ChatConversationModel& model);
    ~ChatConversationController();
    ChatConversationController(const ChatConversationController&) = delete;
    ChatConversationController& operator=(const ChatConversationController&) = delete;

    ChatConversationModel& model() const { return m_model; }

    // The next page from where the last ended. False when nothing was asked: another
    // load is under way, or there is nothing more.
    QCoro::Task<bool> loadData();
    // The first conversations again, replacing what the model held.
    QCoro::Task<bool> refresh();
    // Each change below is made only by the service: a refusal leaves the model as
    // it was. One whose answer did not come is settled by reading what the service
    // holds; it fails (isUnanswered) only when that read cannot tell either.
    QCoro::Task<ChatResult<>> pinConversation(QString conversationID, bool isPinned);
    // The conversation leaves the model when the service has deleted it.
    QCoro::Task<ChatResult<>> deleteConversation(QString conversationID);
    // By the peer's user id or the group's id; nothing when the type or the id is missing.
    // The model announces the emptied history once the service has emptied it.
    QCoro::Task<ChatResult<>> clearHistory(ChatConversation conversation);
    // No answer came (a time-out, a dropped connection), as opposed to a refusal.
    static bool isUnanswered(int code);

private:
    QCoro::Task<bool> loadPage(QString nextSeq, int count, bool replacing);

    ChatConversationModel& m_model;
    bool m_loading = false;
};

} // namespace kolvane::chat
