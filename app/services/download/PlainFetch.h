#pragma once

#include "app_export.h"
#include "platform/network/TransferCancellation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

struct APP_EXPORT PlainFetchOutcome {
    bool ok = false; // a 2xx reply whose whole body went to the sink
    int status = 0;
    qint64 received = 0;
    QString error;
    bool cancelled = false; // ended by its cancellation, not by a fault
};

// A GET of a plain web address (the object store's public pictures, a
// watermark picture) outside the platform client: no signature headers, no
// session token. Only https (or loopback http); addresses on the bucket's host
// follow the `oss_connect` setting. A reply that is not 2xx is a failure and
// none of its body reaches the sink.
class APP_EXPORT PlainFetch {
public:
    // Takes each chunk as it arrives; false stops the transfer.
    using Sink = std::function<bool(const QByteArray& chunk)>;
    // Bytes received so far and the announced length (-1 when none).
    using Progress = std::function<void(qint64 received, qint64 length)>;

    static constexpr int TransferTimeoutMs = 30000;

    // Once `cancellation` is cancelled the request is not sent, or is aborted
    // and nothing more reaches the sink.
    static QCoro::Task<PlainFetchOutcome> get(QUrl url, Sink sink, Progress progress = {},
        std::shared_ptr<kolvane::network::TransferCancellation> cancellation = {});
    // The whole body in memory, for small things; nothing on failure.
    static QCoro::Task<PlainFetchOutcome> getAll(QUrl url, QByteArray* body, Progress progress = {},
        std::shared_ptr<kolvane::network::TransferCancellation> cancellation = {});
};
