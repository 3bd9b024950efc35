/*
 * Loads the conversation list into a ChatConversationModel page by page and carries out pinning,
 * deleting and clearing on it. Requests go through the current ChatKitCore client, and their
 * results are written to the model, which also listens to that client directly. When a change gets
 * no answer, its outcome is unknown, so the controller reads the state back and reports success if
 * the change turns out to have happened. Otherwise the caller gets the original error.
 */
#include "platform/chat/kit/ChatConversationController.h"

#include "platform/chat/ChatHistoryQuery.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatConversationModel.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/net/NetworkChatSdk.h"

namespace kolvane::chat {

ChatConversationController::ChatConversationController()
    : ChatConversationController(ChatConversationModel::instance())
{
}

ChatConversationController::ChatConversationController(ChatConversationModel& model)
    : m_model(model)
{
    // The model itself is registered, so conversation events reach it without passing through this
    // controller.
    ChatKitCore::instance().sdk().addConversationListener(&m_model);
}

// The model outlives every client (a process-wide object) and a client drops its
// listeners with itself, so nothing is removed here: at exit the client may be gone.
ChatConversationController::~ChatConversationController() = default;

QCoro::Task<bool> ChatConversationController::loadData()
{
    // False here means there is nothing more to load; no request is made and no failure announced.
    if (!m_model.hasMore())
        co_return false;
    co_return co_await loadPage(m_model.nextSeq(), PageSize, false);
}

QCoro::Task<bool> ChatConversationController::refresh() { return loadPage(QString(), RefreshSize, true); }

// The cursor is taken by value because the coroutine outlives the caller's expression: a reference
// could dangle once it suspends.
QCoro::Task<bool> ChatConversationController::loadPage(QString nextSeq, int count, bool replacing)
{
    // One flag covers loadData() and refresh(), so an append can't land in a list that is being
    // replaced. The second caller gets false at once rather than waiting.
    if (m_loading)
        co_return false;
    m_loading = true;
    const auto page = co_await ChatKitCore::instance().sdk().getConversationList(nextSeq, count);
    // Reset before the result is looked at, so a failed page does not block later loads.
    m_loading = false;
    if (!page.ok()) {
        m_model.announceLoadFailed();
        co_return false;
    }
    if (replacing)
        m_model.replace(page.data.conversationList, page.data.nextSeq, page.data.isFinished);
    else
        m_model.append(page.data.conversationList, page.data.nextSeq, page.data.isFinished);
    co_return true;
}

// These codes leave open whether the service carried out the request; any other failure is taken
// as a definite refusal.
bool ChatConversationController::isUnanswered(int code)
{
    return code == ChatCode::TimedOut || code == NetworkChatSdk::ConnectionLost;
}

QCoro::Task<ChatResult<>> ChatConversationController::pinConversation(QString conversationID, bool isPinned)
{
    ChatSdk& sdk = ChatKitCore::instance().sdk();
    // The service's change event brings the new order.
    const auto result = co_await sdk.pinConversation(conversationID, isPinned);
    if (result.ok() || !isUnanswered(result.code))
        co_return result;
    const auto held = co_await sdk.getConversation(conversationID);
    // If the read fails or shows the old state, nothing proves the pin went through, so the first
    // error stands.
    if (!held.ok() || held.data.isPinned != isPinned)
        co_return result;
    // Hands the confirmed state to the model directly, as the change event may not have arrived
    // after a lost connection.
    m_model.onConversationChanged({ held.data });
    co_return ChatResult<>::success();
}

QCoro::Task<ChatResult<>> ChatConversationController::deleteConversation(QString conversationID)
{
    const auto result = co_await ChatKitCore::instance().sdk().deleteConversation(conversationID);
    if (result.ok()) {
        // The entry leaves the model only once the deletion has succeeded; on a refusal it stays
        // listed.
        m_model.remove(QStringList(conversationID));
        co_return result;
    }
    if (!isUnanswered(result.code))
        co_return result;
    // The list as the service holds it tells whether the conversation went.
    const bool read = co_await refresh();
    // refresh() also returns false when another load is under way; that too leaves the original
    // error as the answer.
    if (!read || m_model.conversation(conversationID))
        co_return result;
    m_model.remove(QStringList(conversationID));
    co_return ChatResult<>::success();
}

QCoro::Task<ChatResult<>> ChatConversationController::clearHistory(ChatConversation conversation)
{
    ChatSdk& sdk = ChatKitCore::instance().sdk();
    // Type and id must agree: a group conversation that carries only a userID is rejected before
    // any request is sent.
    const bool c2c = conversation.type == ConversationType::C2C && !conversation.userID.isEmpty();
    const bool group = conversation.type == ConversationType::Group && !conversation.groupID.isEmpty();
    if (!c2c && !group)
        co_return ChatResult<>::failure(
            ChatCode::InvalidParameter, QStringLiteral("conversation has no user or group"));
    ChatResult<> result;
    if (c2c) {
        auto clearing = sdk.clearC2CHistoryMessage(conversation.userID);
        result = co_await std::move(clearing);
    } else {
        auto clearing = sdk.clearGroupHistoryMessage(conversation.groupID);
        result = co_await std::move(clearing);
    }
    if (!result.ok() && isUnanswered(result.code)) {
        // Emptied when its newest page holds nothing any more.
        ChatHistoryQuery newest;
        // Only the id that fits the type is filled in, so the query names either a user or a
        // group, not both.
        newest.userID = c2c ? conversation.userID : QString();
        newest.groupID = group ? conversation.groupID : QString();
        newest.count = 1;
        newest.direction = HistoryDirection::Older;
        const auto page = co_await sdk.getHistoryMessageList(newest);
        // A failed read is no proof of an empty history, so the unanswered result is returned
        // unchanged.
        if (!page.ok() || !page.data.isEmpty())
            co_return result;
    } else if (!result.ok()) {
        co_return result;
    }
    // Reached after a confirmed clearing or an empty read-back, so listeners are not told of a
    // clearing that failed.
    m_model.announceHistoryCleared(conversation.conversationID);
    co_return ChatResult<>::success();
}

} // namespace kolvane::chat
