#include "platform/chat/kit/ChatConversationController.h"

#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatConversationModel.h"
#include "platform/chat/kit/ChatKitCore.h"

namespace kolvane::chat {

ChatConversationController::ChatConversationController()
    : ChatConversationController(ChatConversationModel::instance())
{
}

ChatConversationController::ChatConversationController(ChatConversationModel& model)
    : m_model(model)
{
    ChatKitCore::instance().sdk().addConversationListener(&m_model);
}

// The model outlives every client (a process-wide object) and a client drops its
// listeners with itself, so nothing is removed here: at exit the client may be gone.
ChatConversationController::~ChatConversationController() = default;

QCoro::Task<bool> ChatConversationController::loadData()
{
    if (!m_model.hasMore())
        co_return false;
    co_return co_await loadPage(m_model.nextSeq(), PageSize, false);
}

QCoro::Task<bool> ChatConversationController::refresh() { return loadPage(QString(), RefreshSize, true); }

QCoro::Task<bool> ChatConversationController::loadPage(QString nextSeq, int count, bool replacing)
{
    if (m_loading)
        co_return false;
    m_loading = true;
    const auto page = co_await ChatKitCore::instance().sdk().getConversationList(nextSeq, count);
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

QCoro::Task<ChatResult<>> ChatConversationController::pinConversation(const QString& conversationID, bool isPinned)
{
    // The service's change event brings the new order.
    co_return co_await ChatKitCore::instance().sdk().pinConversation(conversationID, isPinned);
}

QCoro::Task<ChatResult<>> ChatConversationController::deleteConversation(const QString& conversationID)
{
    const auto result = co_await ChatKitCore::instance().sdk().deleteConversation(conversationID);
    if (result.ok())
        m_model.remove(QStringList(conversationID));
    co_return result;
}

QCoro::Task<ChatResult<>> ChatConversationController::clearHistory(const ChatConversation& conversation)
{
    const ChatConversation target = conversation;
    ChatSdk& sdk = ChatKitCore::instance().sdk();
    if (target.type == ConversationType::C2C && !target.userID.isEmpty()) {
        m_model.announceHistoryCleared(target.conversationID);
        co_return co_await sdk.clearC2CHistoryMessage(target.userID);
    }
    if (target.type == ConversationType::Group && !target.groupID.isEmpty()) {
        m_model.announceHistoryCleared(target.conversationID);
        co_return co_await sdk.clearGroupHistoryMessage(target.groupID);
    }
    co_return ChatResult<>::failure(ChatCode::InvalidParameter, QStringLiteral("conversation has no user or group"));
}

} // namespace kolvane::chat
