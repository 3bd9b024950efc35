/*
 * Takes pictures from the file dialog to finished uploads in two separate paths. One picks files,
 * checks them behind a preparation dialog and turns the accepted ones into waiting transfer tasks
 * for a network drive, without sending anything itself. The other sends a single picture at once:
 * it writes a compressed copy, uploads the original and then the copy, and returns both addresses.
 * Checking and compressing run on the thread pool so that the calling thread stays free, and each
 * view is held in QPointer because it can be destroyed during such a wait.
 */
#include "services/upload/ImageUploader.h"

#include "platform/channels/PluginChannel.h"
#include "platform/files/PrivateTempFolder.h"
#include "services/core/Clock.h"
#include "services/core/GlobalData.h"
#include "services/core/LoggerManager.h"
#include "services/core/ServiceNotifier.h"
#include "services/core/ServiceProgress.h"
#include "services/upload/OSSUploadService.h"
#include "services/upload/PictureCompressor.h"
#include "services/upload/UploadPreparation.h"

#include <QCoroTimer>
#include <QTimer>

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QWidget>
#include <QtConcurrent>

using kolvane::channels::ChannelReply;
using kolvane::channels::PluginChannel;

// Builds a single filter line for the dialog. Each extension is listed as stored and in upper
// case, for places where matching is case-sensitive: "png" gives "*.png *.PNG", while a mixed form
// such as "Png" is not listed.
QString ImageUploader::pictureFilter()
{
    QStringList patterns;
    for (const QString& extension : GlobalData::allowedExtensions) {
        patterns << QStringLiteral("*.") + extension;
        patterns << QStringLiteral("*.") + extension.toUpper();
    }
    return QStringLiteral("图片 (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QCoro::Task<QStringList> ImageUploader::pickImage()
{
    const PluginChannel dialog(kolvane::channels::plugin::FileDialog);
    QVariantList arguments;
    // The arguments are matched by position, so their order and types must stay as they are.
    arguments << QString() << QStringList(pictureFilter()) << true;
    const QString method = QStringLiteral("pickFiles");
    const ChannelReply reply = co_await dialog.call(method, arguments);
    // A dialog that could not be opened is logged and gives the same empty list as a pick of no
    // files; callers cannot tell the two apart.
    if (!reply.ok) {
        LoggerManager::error(QStringLiteral("选择图片失败: ") + reply.error);
        co_return QStringList();
    }
    co_return reply.value.toStringList();
}

// Only fills in a record; nothing is sent here. The local path serves as source, save path and
// asset id alike.
TransfersModel ImageUploader::driveUploadTask(const QString& name, const QString& path, qint64 size, qint64 orderId,
    const QString& accessToken, const QString& buyerName, bool isRefinedPic)
{
    // Read once so that the id and the modify time describe the same moment. For order 42, path
    // /a.png and a clock of 5999, the id is "42/a.pngtrue5999" and the modify time is 5, in whole
    // seconds. The clock part lets the same file be queued again for the same order under another
    // id.
    const qint64 now = Clock::currentMSecsSinceEpoch();
    TransfersModel task;
    task.id = QString::number(orderId) + path + QStringLiteral("true") + QString::number(now);
    task.isBaiduDisk = true;
    task.orderId = orderId;
    task.title = name;
    task.path = path;
    task.savePath = path;
    task.assetId = path;
    task.status = TransfersModel::Waiting;
    task.imgSize = size;
    task.isUpload = true;
    task.modifyTime = now / 1000;
    task.needWatermark = false;
    BaiduTransferTask drive;
    drive.accessToken = accessToken;
    // The folder name joins order and buyer, for example "42_buyer".
    drive.orderDirName = QString::number(orderId) + QLatin1Char('_') + buyerName;
    drive.isRefinedPic = isRefinedPic;
    task.baiduTask = drive;
    return task;
}

// Accepted files reach the caller twice: at once through pickedList, while the dialog still
// counts, and at the end as the returned tasks. If the user does not start the uploads, both are
// emptied. Exceptions thrown inside end in the log and an empty result.
QCoro::Task<QList<TransfersModel>> ImageUploader::pickImageWithMemory(PickedList pickedList, QString accessToken,
    QString buyerName, QWidget* context, qint64 orderId, bool isRefinedPic, bool* refusalShown)
{
    QPointer<QWidget> dialogContext(context);
    // Shared with the accept handler, which is handed over to the preparation and fills the list
    // from there; the tasks are read back once the dialog has been answered.
    auto tasks = std::make_shared<QList<TransfersModel>>();
    try {
        const QStringList paths = co_await pickImage();
        // The file dialog's window is gone before the next one comes.
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(300);
        co_await qCoro(pause).waitForTimeout();
        if (paths.isEmpty())
            co_return QList<TransfersModel>();
        // The page may have closed during the file dialog or the pause. The exception is caught at
        // the end of this same method, so the caller just gets an empty list.
        if (!dialogContext)
            throw std::runtime_error("the page has closed");

        QList<PickedFile> files;
        for (const QString& path : paths)
            files.append(PickedFile::fromPath(path));
        // Named: a lambda turned into a std::function inside the co_await would be a temporary (g++ 12).
        const std::function<void(PickedFile)> accept
            // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
            = [pickedList, tasks, accessToken, buyerName, orderId, isRefinedPic](PickedFile file) {
                  BGUploadDataModel picked;
                  picked.AssetId = file.path;
                  picked.FilePath = file.path;
                  picked.OrderId = orderId;
                  picked.Name = file.name;
                  // Added before the change handler runs, so that the handler already sees the new
                  // file.
                  pickedList.items->append(picked);
                  if (pickedList.changed)
                      pickedList.changed();
                  tasks->append(
                      driveUploadTask(file.name, file.path, file.size, orderId, accessToken, buyerName, isRefinedPic));
              };
        QWidget* const host = dialogContext;
        // Files named like pictures that are none: skipped by the preparation
        // like any other file it does not take, but said.
        int refused = 0;
        const bool start = co_await prepareUploads(host, files, accept, &refused);
        // Said once the preparation dialog is gone: over it the toast would be hidden.
        if (refused > 0 && dialogContext) {
            ServiceNotifier::notify(dialogContext, ServiceNotifier::Kind::Error, NotAPictureText);
            // Set only when a toast was shown and no file was taken, so the caller can avoid a
            // second message about the empty result. In other cases it is left untouched, so the
            // caller has to initialise it.
            if (refusalShown && tasks->isEmpty())
                *refusalShown = true;
        }
        // Files were entered while the dialog was still open; declining or closing it has to take
        // them back, and the handler is called so the view follows.
        if (!start) {
            tasks->clear();
            pickedList.items->clear();
            if (pickedList.changed)
                pickedList.changed();
            co_return QList<TransfersModel>();
        }
        co_return *tasks;
    } catch (const std::exception& e) {
        LoggerManager::error(QStringLiteral("选择图片失败: ") + QString::fromUtf8(e.what()));
    }
    co_return QList<TransfersModel>();
}

// Runs the check and the dialog together and returns true only if the user chose to start. The
// accept handler is called for files before that choice is known, so a caller must be ready to
// undo its effects on false.
QCoro::Task<bool> ImageUploader::prepareUploads(
    QWidget* context, QList<PickedFile> files, std::function<void(PickedFile)> accept, int* refused)
{
    QPointer<QWidget> toastContext(context);
    // Tested before anything is created: the dialog and the preparation below are plain
    // allocations that rely on the dialog being shown to be cleaned up.
    if (!ServiceNotifier::canShow(context)) {
        LoggerManager::error(QStringLiteral("选择图片失败: 没有可显示对话框的窗口"));
        co_return false;
    }
    // The number of files is read here because the list is moved into the preparation just
    // afterwards.
    auto* progress = new ServiceProgress(ServiceProgress::Kind::Preparation, int(files.size()));
    // The progress goes with its dialog, and the preparation with it: closing
    // the dialog ends the preparation.
    auto* preparation = new UploadPreparation(std::move(files), std::move(accept), progress);
    QObject::connect(preparation, &UploadPreparation::counted, progress, &ServiceProgress::setCount);
    // Read before the dialog, and the preparation with it, is gone.
    auto refusedCount = std::make_shared<int>(0);
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    QObject::connect(preparation, &UploadPreparation::refusedFile, progress, [refusedCount] { ++*refusedCount; });
    QObject::connect(preparation, &UploadPreparation::finished, progress, [progress, preparation](int) {
        // Nothing was taken: no "开始上传" for nothing, the dialog just goes.
        // On a later turn: the dialog takes the preparation with it.
        if (preparation->accepted() == 0)
            QMetaObject::invokeMethod(progress, &ServiceProgress::close, Qt::QueuedConnection);
        else
            // Ready are the files that will go, not all that were looked at.
            progress->setDone(preparation->accepted());
    });
    // Answering the dialog early ends the check of the remaining files.
    QObject::connect(progress, &ServiceProgress::answered, preparation, &UploadPreparation::stop);
    // Started only after the connections are made, so that no count, refusal or finish signal is
    // missed.
    preparation->start();
    const std::optional<bool> start = co_await ServiceNotifier::showProgress(context, progress);
    // Written before the answer is examined, so the caller learns of refused files even when the
    // uploads are not started.
    if (refused)
        *refused = *refusedCount;
    // The answer has three states: true, false and none at all when the dialog closed unanswered.
    // Comparing with true treats the last two alike; testing only whether a value is present would
    // start uploads on a false.
    if (start != true)
        co_return false;
    ServiceNotifier::notify(toastContext, ServiceNotifier::Kind::UploadsQueued);
    co_return true;
}

bool ImageUploader::isAcceptedFile(const QString& fileName, qint64 sizeInBytes)
{
    // The limit is 1048576 KiB, or 1 GiB, compared after integer division: 1 GiB plus 1023 bytes
    // still passes, and 1 GiB plus 1024 bytes does not. An empty file passes, a negative size does
    // not.
    if (sizeInBytes < 0 || sizeInBytes / 1024 > 1048576)
        return false;
    // A name without "." is its own extension.
    const QString extension = fileName.section(QLatin1Char('.'), -1).toLower();
    return AcceptedExtensions.contains(extension);
}

// Judges a file by its content where Qt has a reader for it, and by its extension only where it
// has none. It reads from disk, so callers on the interface thread should go through isPicture or
// readablePictures.
bool ImageUploader::isReadablePicture(const QString& path)
{
    QImageReader reader(path);
    // Without this the extension would steer the choice of reader, and a PNG named .jpg could be
    // refused.
    reader.setDecideFormatFromContent(true);
    if (reader.canRead()) {
        // The signature says only what the first bytes claim; the header must
        // read to a picture size. A codec that cannot tell a size without
        // decoding decodes a small copy instead.
        if (reader.supportsOption(QImageIOHandler::Size)) {
            const QSize size = reader.size();
            return size.isValid() && !size.isEmpty();
        }
        reader.setScaledSize(QSize(64, 64));
        return !reader.read().isNull();
    }
    // Reached when no reader recognised the content. A picture format this client offers but Qt
    // has no plugin for is let through, since Qt cannot judge it. A damaged .png is refused,
    // because Qt lists png and would have recognised a sound one.
    const QString extension = QFileInfo(path).suffix().toLower();
    const bool offered = GlobalData::allowedExtensions.contains(extension) || AcceptedExtensions.contains(extension);
    return offered && !QImageReader::supportedImageFormats().contains(extension.toLatin1());
}

QCoro::Task<bool> ImageUploader::isPicture(QString path)
{
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    QFuture<bool> reading = QtConcurrent::run([path] { return isReadablePicture(path); });
    // Waiting this way suspends the coroutine and leaves the calling thread free while the file is
    // read.
    co_return co_await qCoro(reading).waitForFinished();
}

QCoro::Task<QStringList> ImageUploader::readablePictures(QWidget* context, QStringList paths)
{
    const QPointer<QWidget> toastContext(context);
    // The whole list is one background job, working on its own copy of the paths, and the pictures
    // come back in the order given.
    QFuture<QStringList> reading = QtConcurrent::run([paths] {
        QStringList pictures;
        for (const QString& path : paths) {
            if (isReadablePicture(path))
                pictures << path;
        }
        return pictures;
    });
    const QStringList pictures = co_await qCoro(reading).waitForFinished();
    // Each refused path gets its own log line, but the user sees a single toast however many there
    // are.
    if (pictures.size() < paths.size()) {
        for (const QString& path : std::as_const(paths)) {
            if (!pictures.contains(path))
                LoggerManager::error(QStringLiteral("选择图片失败: 不是可读取的图片 ") + path);
        }
        if (toastContext)
            ServiceNotifier::notify(toastContext, ServiceNotifier::Kind::Error, NotAPictureText);
    }
    co_return pictures;
}

// The result has three forms: the path of a new copy; the given file with failure untouched, when
// no copy was made and no reason was given; or the given file with failure set, when writing went
// wrong. A caller must check failure before it treats the returned path as something to upload.
QCoro::Task<QString> ImageUploader::compressImage(QString file, QString* failure)
{
    // Each call works in a folder of its own, which lets the whole folder be removed afterwards
    // without touching another upload's copy.
    const QString folder = PrivateTempFolder::makeUnique();
    const qint64 now = Clock::currentMSecsSinceEpoch();
    // Held by both the coroutine and the background job, so the job can still write its reason if
    // the coroutine is destroyed first.
    auto why = std::make_shared<PictureCompressor::WriteFailure>();
    QFuture<std::optional<QString>> future = QtConcurrent::run(
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
        [file, folder, now, why]() { return PictureCompressor::writeCopy(file, folder, now, why.get()); });
    const std::optional<QString> copy = co_await qCoro(future).waitForFinished();
    if (!copy) {
        // The folder made for a copy that did not come is left empty; take it away.
        PrivateTempFolder::remove(folder);
        // Without a reason there is no error to report, and the original then stands in for its
        // own compressed copy.
        if (!why->reason.isEmpty()) {
            LoggerManager::error(copyFailedText(why->reason, file) + QStringLiteral("：") + why->detail);
            if (failure)
                *failure = why->reason;
        }
        co_return file;
    }
    co_return *copy;
}

// One text for both log and toast; it names the file without its folder.
QString ImageUploader::copyFailedText(const QString& reason, const QString& file)
{
    return QStringLiteral("压缩图无法写入（") + reason + QStringLiteral("）：") + QFileInfo(file).fileName();
}

// Gives both addresses or nothing. A missing file and a failed copy are announced over the context
// when there is one; a failed transfer is only returned, so the caller has to report that itself.
QCoro::Task<std::optional<UploadUrlsModel>> ImageUploader::uploadHighDefiAndCompressedImages(QWidget* context,
    QString file, Progress progress, std::shared_ptr<kolvane::network::TransferCancellation> cancellation)
{
    QPointer<QWidget> toastContext(context);
    const QFileInfo original(file);
    // Checked first, so that no temporary folder is made and no transfer is begun for a file that
    // cannot be read.
    if (!original.isFile() || !original.isReadable()) {
        LoggerManager::error(QStringLiteral("图片上传失败: 无法读取 ") + file);
        // Without a view the caller reports failures itself.
        if (toastContext)
            ServiceNotifier::notify(toastContext, ServiceNotifier::Kind::Error, UploadFailedText);
        co_return std::nullopt;
    }
    QString copyFailure;
    const QString copy = co_await compressImage(file, &copyFailure);
    if (!copyFailure.isEmpty()) {
        // The whole picture is no compressed copy: nothing goes.
        if (toastContext)
            ServiceNotifier::notify(toastContext, ServiceNotifier::Kind::Error, copyFailedText(copyFailure, file));
        co_return std::nullopt;
    }
    const qint64 originalLength = original.size();
    // Both transfers are reported against this one sum. With an original of 900 bytes and a copy
    // of 100, the first runs from 0 to 900 of 1000 and the second goes on from 900 to 1000. When
    // the original is its own copy, its size counts twice, as it is sent twice.
    const qint64 total = originalLength + QFileInfo(copy).size();

    OSSUploadService& service = OSSUploadService::instance();
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    const OSSUploadService::Progress originalProgress = [progress, total](qint64 sent, qint64) {
        if (progress)
            progress(sent, total);
    };
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    const OSSUploadService::Progress copyProgress = [progress, total, originalLength](qint64 sent, qint64) {
        if (progress)
            progress(sent + originalLength, total);
    };
    // Always both, one after the other.
    const std::optional<QString> originalUrl = co_await service.uploadImage(file, originalProgress, cancellation);
    // Runs even if the original failed, and with the same cancellation object, so a single cancel
    // covers both transfers.
    const std::optional<QString> copyUrl = co_await service.uploadImage(copy, copyProgress, cancellation);
    // The copy served this upload alone.
    if (copy != file)
        PrivateTempFolder::removeFolderOf(copy);
    // One address alone is of no use to the caller, so a half-finished pair counts as a failure.
    if (!originalUrl || !copyUrl)
        co_return std::nullopt;
    UploadUrlsModel urls;
    urls.originalImageUrl = *originalUrl;
    urls.compressedImageUrl = *copyUrl;
    co_return urls;
}
