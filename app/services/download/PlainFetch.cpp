/*
 * Streams one HTTP GET into a caller's sink and reports how it ended; getAll is get with a sink
 * that gathers the chunks in memory. Requests go through one network manager, made on first use.
 * The readyRead handler and the coroutine share a Transfer record. When the reply finishes, get
 * looks at the cancellation, then runs the handler once more for what is left, and only then
 * classifies the outcome.
 */
#include "services/download/PlainFetch.h"

#include "platform/network/ReplyPtr.h"
#include "services/core/LogRedactor.h"
#include "services/core/TlsTrust.h"
#include "services/upload/ObjectStoreSettings.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace {
QNetworkAccessManager* network()
{
    // QPointer turns null when the manager is deleted, so the test below never sees a dangling
    // pointer.
    static QPointer<QNetworkAccessManager> manager;
    // Gone among the application's last clean-ups, while the application
    // object still exists: its TLS connections reach for it when they close.
    if (!manager) {
        manager = new QNetworkAccessManager;
        qAddPostRoutine([] { delete manager.data(); });
    }
    return manager;
}

// Both flags latch: once either is set, later runs of the handler do nothing.
struct Transfer {
    qint64 received = 0;
    bool refused = false; // not a 2xx reply
    bool sinkFailed = false;
};

bool isSuccessStatus(int status) { return status >= 200 && status <= 299; }
} // namespace

QCoro::Task<PlainFetchOutcome> PlainFetch::get(
    QUrl url, Sink sink, Progress progress, std::shared_ptr<kolvane::network::TransferCancellation> cancellation)
{
    using kolvane::network::TransferCancellation;
    PlainFetchOutcome outcome;
    if (TransferCancellation::stopped(cancellation)) {
        outcome.cancelled = true;
        outcome.error = QStringLiteral("cancelled");
        co_return outcome;
    }
    if (!TlsTrust::isAcceptableUrl(url)) {
        outcome.error = QStringLiteral("not an https address");
        co_return outcome;
    }
    QNetworkRequest request = ObjectStoreSettings::location().requestFor(url);
    request.setTransferTimeout(TransferTimeoutMs);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network()->get(request));
    TransferCancellation::abortWhenCancelled(cancellation, reply.get());
    auto transfer = std::make_shared<Transfer>();
    QNetworkReply* r = reply.get();
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    const auto drain = [r, transfer, sink, progress]() {
        if (transfer->refused || transfer->sinkFailed || !r->isOpen())
            return;
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A status of 0 means no status is known yet; it is not taken for a refusal here, but it
        // fails the transfer at the end.
        if (status != 0 && !isSuccessStatus(status)) {
            transfer->refused = true;
            return;
        }
        // This empties the reply's buffer, so the last run after the finish gets only bytes not
        // handed on before.
        const QByteArray chunk = r->readAll();
        if (chunk.isEmpty())
            return;
        transfer->received += chunk.size();
        if (!sink(chunk)) {
            transfer->sinkFailed = true;
            // The flag is set before the abort, since aborting finishes the reply and may run the
            // handler again.
            r->abort();
            return;
        }
        if (progress) {
            const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
            progress(transfer->received, length.isValid() ? length.toLongLong() : -1);
        }
    };
    QObject::connect(r, &QNetworkReply::readyRead, r, drain);
    co_await qCoro(r).waitForFinished();
    // What came in before the abort is not handed on: the transfer is over.
    if (TransferCancellation::stopped(cancellation)) {
        outcome.cancelled = true;
        outcome.received = transfer->received;
        outcome.error = QStringLiteral("cancelled");
        co_return outcome;
    }
    drain();

    outcome.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    outcome.received = transfer->received;
    // The order matters. A failed sink aborts the reply, so its reason must be tested before the
    // reply's own error; a 404 also sets that error, and is told as "HTTP 404" by the status test.
    if (transfer->sinkFailed)
        outcome.error = QStringLiteral("the body could not be stored");
    else if (outcome.status != 0 && !isSuccessStatus(outcome.status))
        outcome.error = QStringLiteral("HTTP %1").arg(outcome.status);
    else if (r->error() != QNetworkReply::NoError || outcome.status == 0)
        outcome.error = LogRedactor::scrub(r->errorString());
    else
        outcome.ok = true;
    co_return outcome;
}

QCoro::Task<PlainFetchOutcome> PlainFetch::getAll(
    QUrl url, QByteArray* body, Progress progress, std::shared_ptr<kolvane::network::TransferCancellation> cancellation)
{
    QByteArray gathered;
    // The reference stays valid because this coroutine's frame outlives the awaited get.
    const Sink sink = [&gathered](QByteArray chunk) {
        gathered += chunk;
        return true;
    };
    PlainFetchOutcome outcome = co_await get(url, sink, progress, cancellation);
    // On failure the caller's body keeps what it held.
    if (outcome.ok && body)
        *body = std::move(gathered);
    co_return outcome;
}
