#include "services/download/DownloadServe.h"

#include "services/core/LogRedactor.h"
#include "services/download/PlainFetch.h"

#include <QDebug>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <memory>

QCoro::Task<bool> DownloadServe::saveFileToLocal(QString url, QString savePath, Progress downloadProgress,
    std::shared_ptr<kolvane::network::TransferCancellation> cancellation)
{
    auto file = std::make_shared<QSaveFile>(savePath);
    if (!file->open(QIODevice::WriteOnly)) {
        qWarning().noquote() << QStringLiteral("下载失败: 无法写入 ") + savePath;
        co_return false;
    }
    // Named, not temporaries of the co_await expression (g++ 12).
    const QUrl address(url);
    const PlainFetch::Sink sink = [file](const QByteArray& chunk) { return file->write(chunk) == chunk.size(); };
    const PlainFetch::Progress report = [downloadProgress](qint64 received, qint64 length) {
        if (downloadProgress)
            downloadProgress(received, length >= 0 ? length : 1);
    };
    const PlainFetchOutcome outcome = co_await PlainFetch::get(address, sink, report, cancellation);
    if (!outcome.ok) {
        file->cancelWriting();
        qWarning().noquote() << QStringLiteral("下载失败: ") + LogRedactor::scrub(url) + QStringLiteral(": ")
                + outcome.error;
        co_return false;
    }
    co_return file->commit() && QFileInfo::exists(savePath);
}
