/*
 * Counts sends by message id and lets a coroutine wait, up to a bound, until the last one has
 * ended.
 */
#include "platform/chat/net/ChatSendsUnderWay.h"

#include <QCoroSignal>

#include <algorithm>

#include <chrono>

void ChatSendsUnderWay::begin(const QString& id) { m_ids.insert(id, true); }

void ChatSendsUnderWay::end(const QString& id)
{
    // Removes one entry, not all of that id: a message begun twice needs two ends before settled()
    // can fire. An unknown id emits nothing.
    const auto it = m_ids.find(id);
    if (it == m_ids.end())
        return;
    m_ids.erase(it);
    if (m_ids.isEmpty())
        Q_EMIT settled();
}

QStringList ChatSendsUnderWay::ids() const
{
    // keys() repeats an id for each of its entries.
    QStringList unique = m_ids.keys();
    unique.removeDuplicates();
    return unique;
}

QCoro::Task<> ChatSendsUnderWay::settle(int boundMs)
{
    // With nothing under way no end() would come to emit settled(), and the wait would last the
    // whole bound.
    if (m_ids.isEmpty())
        co_return;
    auto ending = qCoro(this, &ChatSendsUnderWay::settled, std::chrono::milliseconds(std::max(0, boundMs)));
    co_await ending;
}
