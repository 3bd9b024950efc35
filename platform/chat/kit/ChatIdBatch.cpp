/*
 * Collects ids in a queue and passes them to the fetch callback together once control is back in
 * the event loop. m_asked outlives the flush, so an id isn't queued again until forget() removes
 * it.
 */
#include "platform/chat/kit/ChatIdBatch.h"

#include <QTimer>

namespace kolvane::chat {

ChatIdBatch::ChatIdBatch(Fetch fetch, QObject* parent)
    : QObject(parent)
    , m_fetch(std::move(fetch))
{
}

void ChatIdBatch::request(const QString& id)
{
    if (id.isEmpty() || m_asked.contains(id))
        return;
    m_asked.insert(id);
    m_queue.append(id);
    if (m_flushQueued)
        return;
    m_flushQueued = true;
    // Later requests in the same turn find the flag set and just join the queue.
    QTimer::singleShot(0, this, [this] { flush(); });
}

void ChatIdBatch::forget(const QStringList& ids)
{
    for (const QString& id : ids)
        m_asked.remove(id);
}

void ChatIdBatch::flush()
{
    m_flushQueued = false;
    // The queue is emptied before the callback runs, so ids requested from inside it start a new
    // batch.
    const QStringList ids = m_queue;
    m_queue.clear();
    if (!ids.isEmpty() && m_fetch)
        m_fetch(ids);
}

} // namespace kolvane::chat
