#include "services/upload/ImageUploader.h"

#include "platform/channels/PluginChannel.h"
#include "services/core/Clock.h"
#include "services/core/GlobalData.h"
#include "services/core/LoggerManager.h"
#include "services/upload/OSSUploadService.h"
#include "services/upload/PictureCompressor.h"
#include "services/upload/UploadPreparation.h"
#include "utils/PrivateTempFolder.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/overlay/DialogOutcome.h"
#include "widgets/overlay/ModalBarrier.h"
#include "widgets/overlay/OverlayHost.h"
#include "widgets/upload/UploadPreparationDialog.h"

#include <QCoroSignal>

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>
#include <QtConcurrent>

using kolvane::channels::ChannelReply;
using kolvane::channels::PluginChannel;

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
    arguments << QString() << QStringList(pictureFilter()) << true;
    const QString method = QStringLiteral("pickFiles");
    const ChannelReply reply = co_await dialog.call(method, arguments);
    if (!reply.ok) {
        LoggerManager::error(QStringLiteral("选择图片失败: ") + reply.error);
        co_return QStringList();
    }
    co_return reply.value.toStringList();
}

QCoro::Task<bool> ImageUploader::prepareUploads(
    QWidget* context, QList<PickedFile> files, std::function<void(const PickedFile&)> accept)
{
    QPointer<QWidget> toastContext(context);
    QWidget* host = OverlayHost::forContext(context);
    if (!host) {
        LoggerManager::error(QStringLiteral("选择图片失败: 没有可显示对话框的窗口"));
        co_return false;
    }
    DialogOutcome outcome;
    auto* dialog = new UploadPreparationDialog(int(files.size()));
    auto* barrier = new ModalBarrier(host, dialog, false, &outcome);
    // A child of the dialog: closing the dialog ends the preparation.
    auto* preparation = new UploadPreparation(std::move(files), std::move(accept), dialog);
    QObject::connect(preparation, &UploadPreparation::counted, dialog, &UploadPreparationDialog::setCount);
    QObject::connect(preparation, &UploadPreparation::finished, dialog, &UploadPreparationDialog::setDone);
    QObject::connect(dialog, &UploadPreparationDialog::answered, barrier, [barrier, preparation](bool start) {
        preparation->stop();
        barrier->finish(start ? 1 : 0);
    });
    preparation->start();
    const int result = co_await qCoro(&outcome, &DialogOutcome::delivered);
    if (result != 1)
        co_return false;
    uploadToast(toastContext);
    co_return true;
}

bool ImageUploader::isAcceptedFile(const QString& fileName, qint64 sizeInBytes)
{
    if (sizeInBytes < 0 || sizeInBytes / 1024 > 1048576)
        return false;
    // A name without "." is its own extension.
    const QString extension = fileName.section(QLatin1Char('.'), -1).toLower();
    return AcceptedExtensions.contains(extension);
}

QCoro::Task<QString> ImageUploader::compressImage(QString file)
{
    const QString folder = PrivateTempFolder::makeUnique();
    const qint64 now = Clock::currentMSecsSinceEpoch();
    QFuture<std::optional<QString>> future
        = QtConcurrent::run([file, folder, now]() { return PictureCompressor::writeCopy(file, folder, now); });
    const std::optional<QString> copy = co_await qCoro(future).waitForFinished();
    if (!copy) {
        // The folder made for a copy that did not come is left empty; take it away.
        if (!folder.isEmpty())
            QDir(folder).rmdir(folder);
        co_return file;
    }
    co_return *copy;
}

QCoro::Task<std::optional<UploadUrlsModel>> ImageUploader::uploadHighDefiAndCompressedImages(
    QWidget* context, QString file, Progress progress)
{
    QPointer<QWidget> toastContext(context);
    const QFileInfo original(file);
    if (!original.isFile() || !original.isReadable()) {
        LoggerManager::error(QStringLiteral("图片上传失败: 无法读取 ") + file);
        showErrorToast(toastContext, UploadFailedText);
        co_return std::nullopt;
    }
    const QString copy = co_await compressImage(file);
    const qint64 originalLength = original.size();
    const qint64 total = originalLength + QFileInfo(copy).size();

    OSSUploadService& service = OSSUploadService::instance();
    const OSSUploadService::Progress originalProgress = [progress, total](qint64 sent, qint64) {
        if (progress)
            progress(sent, total);
    };
    const OSSUploadService::Progress copyProgress = [progress, total, originalLength](qint64 sent, qint64) {
        if (progress)
            progress(sent + originalLength, total);
    };
    // Always both, one after the other.
    const std::optional<QString> originalUrl = co_await service.uploadImage(file, originalProgress);
    const std::optional<QString> copyUrl = co_await service.uploadImage(copy, copyProgress);
    if (!originalUrl || !copyUrl)
        co_return std::nullopt;
    UploadUrlsModel urls;
    urls.originalImageUrl = *originalUrl;
    urls.compressedImageUrl = *copyUrl;
    co_return urls;
}
