/*
 * Keeps a queue of file paths per conversation and signals the conversation's id after each change
 * to its queue, apart from the test reset.
 */
#include "platform/chat/kit/ChatWaitingFiles.h"

#include "platform/chat/kit/ChatConversationModel.h"

namespace kolvane::chat {

ChatWaitingFiles& ChatWaitingFiles::instance()
{
    static ChatWaitingFiles model;
    return model;
}

ChatWaitingFiles::ChatWaitingFiles()
{
    connect(&ChatConversationModel::instance(), &ChatConversationModel::historyCleared, this,
        [this](const QString& conversationID) { clear(conversationID); });
}

void ChatWaitingFiles::resetForTest() { instance().m_files.clear(); }

void ChatWaitingFiles::add(const QString& conversationID, const QStringList& paths)
{
    // Without this check, operator[] below would store an empty queue.
    if (paths.isEmpty())
        return;
    m_files[conversationID] += paths;
    Q_EMIT changed(conversationID);
}

bool ChatWaitingFiles::take(const QString& conversationID, const QString& path)
{
    const auto it = m_files.find(conversationID);
    // removeOne() takes out the first match only, so a path added twice still waits once.
    if (it == m_files.end() || !it->removeOne(path))
        return false;
    // Empty queues are not kept, so in clear() a removed entry means that files were waiting.
    if (it->isEmpty())
        m_files.erase(it);
    Q_EMIT changed(conversationID);
    return true;
}

void ChatWaitingFiles::clear(const QString& conversationID)
{
    if (m_files.remove(conversationID) > 0)
        Q_EMIT changed(conversationID);
}

void ChatWaitingFiles::clearAll()
{
    // The ids are copied first, so listeners find the queues already empty and may add files
    // without disturbing the loop.
    const QStringList ids = m_files.keys();
    m_files.clear();
    for (const QString& id : ids)
        Q_EMIT changed(id);
}

} // namespace kolvane::chat
