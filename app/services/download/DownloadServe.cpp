#include "services/download/DownloadServe.h"

#include "services/core/LogRedactor.h"
#include "services/download/PlainFetch.h"

#include <QCoroFuture>
#include <QDebug>
#include <QFileInfo>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

QCoro::Task<bool> DownloadServe::saveFileToLocal(QString url, QString savePath, Progress downloadProgress,
    std::shared_ptr<kolvane::network::TransferCancellation> cancellation, DestinationFile::Existing existing,
    QString* savedAs, QString* error)
{
    auto file = std::make_shared<DestinationFile>(savePath, existing);
    const auto failed = [&url, error](QString why) {
        if (error)
            *error = why;
        qWarning().noquote() << QStringLiteral("下载失败: ") + LogRedactor::scrub(url) + QStringLiteral(": ") + why;
    };
    if (!file->open()) {
        failed(file->error());
        co_return false;
    }
    // Named, not temporaries of the co_await expression (g++ 12).
    const QUrl address(url);
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    const PlainFetch::Sink sink = [file](QByteArray chunk) { return file->write(chunk); };
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    const PlainFetch::Progress report = [downloadProgress](qint64 received, qint64 length) {
        if (downloadProgress)
            downloadProgress(received, length >= 0 ? length : 1);
    };
    const PlainFetchOutcome outcome = co_await PlainFetch::get(address, sink, report, cancellation);
    if (!outcome.ok) {
        // The file's own reason (no space …) rather than the transfer's end it caused.
        failed(file->error().isEmpty() ? outcome.error : file->error());
        file->discard();
        co_return false;
    }
    if (kolvane::network::TransferCancellation::stopped(cancellation)) {
        failed(QStringLiteral("the download was stopped"));
        file->discard();
        co_return false;
    }
    // The flush to disk waits for it: not on the event loop.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    QFuture<DestinationFile::Outcome> committing = QtConcurrent::run([file] { return file->commit(); });
    const DestinationFile::Outcome placed = co_await committing;
    if (!placed.ok) {
        failed(placed.error);
        co_return false;
    }
    if (savedAs)
        *savedAs = placed.path;
    co_return QFileInfo::exists(placed.path);
}
