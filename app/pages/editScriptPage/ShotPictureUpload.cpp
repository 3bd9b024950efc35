#include "pages/editScriptPage/ShotPictureUpload.h"

QCoro::Task<QList<std::optional<QString>>> ShotPictureUpload::upload(QStringList files, Progress progress)
{
    // Nothing goes up until the content uploads are in place.
    QList<std::optional<QString>> results;
    for (qsizetype i = 0; i < files.size(); ++i)
        results.append(std::nullopt);
    if (progress)
        progress(1.0, false);
    co_return results;
}
