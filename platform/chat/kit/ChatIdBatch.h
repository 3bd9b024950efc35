#pragma once

#include "app_export.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>

namespace kolvane::chat {

// Message ids asked about within one turn of the event loop go to the service in
// one request. An id is asked once; after a failed request `forget` lets the next
// showing of the message ask again.
class APP_EXPORT ChatIdBatch : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<void(const QStringList& ids)>;
    ChatIdBatch(Fetch fetch, QObject* parent = nullptr);

    void request(const QString& id);
    void forget(const QStringList& ids);

private:
    void flush();

    Fetch m_fetch;
    QSet<QString> m_asked;
    QStringList m_queue;
    bool m_flushQueued = false;
};

} // namespace kolvane::chat
