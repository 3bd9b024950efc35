/*
 * Fetches a picture whose address asks the storage service for a text watermark, draws the
 * seller's image watermark over it when there is one, and places the result at the destination.
 * The steps run in that order, each working on the bytes the previous one left in memory, while
 * copies go to a private temporary folder. The destination is written only in the last step, so an
 * earlier failure leaves it as it was. Failures go through one helper that logs them and hands the
 * reason to the caller.
 */
#include "services/download/DownloadWithWatermarkServe.h"

#include "platform/files/PrivateTempFolder.h"
#include "platform/files/SafeFileName.h"
#include "services/core/ConstConfig.h"
#include "services/core/GetUserInfoServe.h"
#include "services/core/LogRedactor.h"
#include "services/download/AddImageWaterMark.h"
#include "services/download/PlainFetch.h"

#include <QCoroFuture>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace {
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // QSaveFile puts the file in place only on commit, so a failed open or a short write stops the
    // chain and leaves no partial file at the path.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

void failDownload(const QString& url, const QString& why, QString* failure)
{
    qWarning().noquote() << QStringLiteral("水印下载失败: ") + LogRedactor::scrub(url) + QStringLiteral(": ") + why;
    if (failure)
        *failure = why;
}
} // namespace

QString DownloadWithWatermarkServe::watermarkQuery()
{
    // Begins with "?", so it must be appended to an address that has no query yet. The text is
    // inserted as it stands, without escaping.
    return QStringLiteral("?x-oss-process=image/watermark,type_d3F5LXplbmhlaQ,size_36,text_")
        + ConstConfig::watermarkText + QStringLiteral(",color_FFFFFF,shadow_50,t_80,g_se,x_30,y_20");
}

QCoro::Task<bool> DownloadWithWatermarkServe::saveFileToGalleryWithWatermark(Progress progress, QString url,
    QString savePath, qint64 sellerId, std::shared_ptr<kolvane::network::TransferCancellation> cancellation,
    DestinationFile::Existing existing, QString* savedAs, QString* failure)
{
    const QString folder = PrivateTempFolder::makeUnique();
    if (folder.isEmpty()) {
        failDownload(url, QStringLiteral("no private temporary folder"), failure);
        co_return false;
    }
    // The fetched and the marked bytes are working files: the result is at savePath.
    const PrivateTempFolder::Scope working(folder);
    QString name = SafeFileName::fromUrl(QUrl(url));
    if (name.isEmpty())
        name = QStringLiteral("download");
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot is kept: "photo.jpg" gives ".jpg", and a name without a dot gives an empty
    // extension. It names only the working copy, not the saved file.
    const QString extension = dot >= 0 ? name.mid(dot) : QString();

    QByteArray bytes;
    const QUrl address(url + watermarkQuery());
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    const PlainFetch::Progress report = [progress](qint64 received, qint64 length) {
        // An unannounced length arrives negative and is passed on as 0, so a callback that
        // computes a percentage must check for zero before dividing.
        if (progress)
            progress(received, length >= 0 ? length : 0);
    };
    const PlainFetchOutcome fetched = co_await PlainFetch::getAll(address, &bytes, report, cancellation);
    if (!fetched.ok) {
        failDownload(url, fetched.error, failure);
        co_return false;
    }
    const QString downloadFile = folder + QLatin1Char('/') + name;
    if (!writeFile(downloadFile, bytes)) {
        failDownload(url, QStringLiteral("cannot write ") + downloadFile, failure);
        co_return false;
    }

    const SellerWatermark watermark = co_await GetUserInfoServe::setSellerWatermark(sellerId);
    // There are three outcomes: an error text ends the download, a prepared image is drawn, and
    // neither of them means the fetched bytes are saved with the text watermark alone.
    if (!watermark.error.isEmpty()) {
        failDownload(url, watermark.error, failure);
        co_return false;
    }
    if (watermark.prepared) {
        const std::optional<QByteArray> drawn = co_await AddImageWaterMark::addImageWatermark(bytes, watermark.image);
        if (!drawn) {
            failDownload(url, AddImageWaterMark::NotDrawnText, failure);
            co_return false;
        }
        bytes = *drawn;
    }

    // Called off while the watermark was fetched or drawn: the destination stays as it was.
    if (kolvane::network::TransferCancellation::stopped(cancellation)) {
        failDownload(url, QStringLiteral("cancelled"), failure);
        co_return false;
    }
    const QString watermarked = folder + QStringLiteral("/watermarked_file") + extension;
    if (!writeFile(watermarked, bytes)) {
        failDownload(url, QStringLiteral("cannot write ") + watermarked, failure);
        co_return false;
    }
    // The flush to disk waits for it: not on the event loop.
    QFuture<DestinationFile::Outcome> placing = QtConcurrent::run(&DestinationFile::writeWhole, bytes, savePath, existing);
    // The task holds its own copies of the bytes and the path while this coroutine is suspended.
    // Cancellation is not checked again after this point, so a later cancel does not undo the
    // placing.
    const DestinationFile::Outcome placed = co_await placing;
    if (!placed.ok) {
        failDownload(url, placed.error, failure);
        co_return false;
    }
    QFile::remove(downloadFile);
    if (savedAs)
        *savedAs = placed.path;
    // Checks the path actually used, which can differ from savePath depending on `existing`.
    co_return QFileInfo::exists(placed.path);
}
