/*
 * Hands the chosen files to UpdateContentServe in one batch and turns its reply into a list as
 * long as the input, so a caller can match results to files by index. A failed file becomes an
 * empty optional.
 */
#include "pages/editScriptPage/ShotPictureUpload.h"

#include "services/updateInfo/UpdateContentServe.h"

#include <QDebug>

QCoro::Task<QList<std::optional<QString>>> ShotPictureUpload::upload(QStringList files, Progress progress)
{
    QList<std::optional<QString>> results;
    try {
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
        const UpdateContentServe::UploadProgress forward = [progress](double fraction, bool uploading) {
            if (progress)
                progress(fraction, uploading);
        };
        const QList<ContentImageUrlData> uploaded
            = co_await UpdateContentServe::uploadContentImageAfterSelect(forward, files);
        // The reply may be shorter than the input: with three files and two replies, the third
        // entry becomes nullopt.
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (i < uploaded.size() && UpdateContentServe::isUploaded(uploaded.at(i))
                && !uploaded.at(i).compressedImageUrl.isEmpty())
                results.append(uploaded.at(i).compressedImageUrl);
            else
                results.append(std::nullopt);
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("Image upload failed: ") + QString::fromUtf8(error.what());
        // Entries added before the exception go too; otherwise the list would end up longer than
        // the files.
        results.clear();
        for (qsizetype i = 0; i < files.size(); ++i)
            results.append(std::nullopt);
    }
    co_return results;
}
