#pragma once

#include "app_export.h"

#include <QNetworkReply>
#include <QObject>

#include <memory>

namespace kolvane::network {

// Ends the network work of everything that shares it (the drive's requests,
// object-store puts, plain downloads): once cancelled, the requests in flight
// are aborted and no new one is sent. It never comes back: work that starts
// afresh takes a new one.
class APP_EXPORT TransferCancellation : public QObject {
    Q_OBJECT
public:
    bool isCancelled() const { return m_cancelled; }
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        Q_EMIT cancelled();
    }

    // True when `cancellation` is given and cancelled.
    static bool stopped(const std::shared_ptr<TransferCancellation>& cancellation)
    {
        return cancellation && cancellation->isCancelled();
    }
    // The reply is aborted when `cancellation` is cancelled.
    static void abortWhenCancelled(const std::shared_ptr<TransferCancellation>& cancellation, QNetworkReply* reply)
    {
        if (cancellation)
            QObject::connect(cancellation.get(), &TransferCancellation::cancelled, reply, &QNetworkReply::abort);
    }
    // The reply ended because `cancellation` aborted it, not for a fault of its own.
    static bool abortedByCancel(const std::shared_ptr<TransferCancellation>& cancellation, const QNetworkReply& reply)
    {
        return stopped(cancellation) && reply.error() == QNetworkReply::OperationCanceledError;
    }

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

} // namespace kolvane::network
