/*
 * Downloads the addresses in turn and returns an address and path for each one that worked, in the
 * order given. A failure is logged, its folder is removed where one was made, and the loop goes
 * on, so one bad address does not end the batch.
 */
#include "services/download/UrlToFileServe.h"

#include "platform/files/PrivateTempFolder.h"
#include "platform/files/SafeFileName.h"
#include "services/core/LogRedactor.h"
#include "services/download/PlainFetch.h"

#include <QDebug>
#include <QSaveFile>
#include <QUrl>

#include <memory>

QCoro::Task<QList<UrlFilePatch>> UrlToFileServe::call(QStringList urls)
{
    QList<UrlFilePatch> files;
    for (const QString& url : urls) {
        // Log lines use the scrubbed form; the result keeps the address as given.
        const QString shown = LogRedactor::scrub(url);
        const QString folder = PrivateTempFolder::makeUnique();
        QString name = SafeFileName::fromUrl(QUrl(url));
        if (name.isEmpty())
            name = QStringLiteral("file");
        if (folder.isEmpty()) {
            qWarning().noquote() << QStringLiteral("Error processing URL ") + shown
                    + QStringLiteral(": no private temporary folder");
            continue;
        }
        const QString path = folder + QLatin1Char('/') + name;
        // Shared because the sink holds the file too. QSaveFile writes beside the target, and the
        // final name appears only with commit().
        auto file = std::make_shared<QSaveFile>(path);
        if (!file->open(QIODevice::WriteOnly)) {
            qWarning().noquote() << QStringLiteral("Error processing URL ") + shown + QStringLiteral(": ")
                    + file->errorString();
            PrivateTempFolder::remove(folder);
            continue;
        }
        const QUrl address(url);
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
        const PlainFetch::Sink sink = [file](QByteArray chunk) { return file->write(chunk) == chunk.size(); };
        const PlainFetch::Progress noProgress;
        // A short write makes the sink return false, so outcome.ok covers disk failures as well as
        // network ones.
        const PlainFetchOutcome outcome = co_await PlainFetch::get(address, sink, noProgress);
        if (!outcome.ok) {
            file->cancelWriting();
            qWarning().noquote() << QStringLiteral("Error downloading file from ") + shown + QStringLiteral(": ")
                    + outcome.error;
            qWarning().noquote() << QStringLiteral("Error processing URL ") + shown + QStringLiteral(": ")
                    + outcome.error;
            PrivateTempFolder::remove(folder);
            continue;
        }
        // The last buffered bytes and the rename happen here, so a complete download can still
        // fail.
        if (!file->commit()) {
            qWarning().noquote() << QStringLiteral("Error processing URL ") + shown + QStringLiteral(": ")
                    + file->errorString();
            PrivateTempFolder::remove(folder);
            continue;
        }
        UrlFilePatch patch;
        patch.url = url;
        patch.file = path;
        files.append(patch);
    }
    co_return files;
}
