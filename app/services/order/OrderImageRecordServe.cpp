/*
 * Registers an uploaded picture with the server and reports the id of the new record.
 * recordStoredFile gathers the name, size and dimensions from the local file and passes them with
 * the two addresses to createOneOriginalPicLog, which posts them. An id of 0 stands for every
 * failure there, and recordStoredFile turns it into false.
 */
#include "services/order/OrderImageRecordServe.h"

#include "platform/json/JsonText.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/order/OrderReplyToken.h"

#include <QFileInfo>
#include <QImageReader>

using Json = nlohmann::ordered_json;

QCoro::Task<qint64> OrderImageRecordServe::createOneOriginalPicLog(
    QString compressedImgUrl, qint64 size, qint64 height, QString url, QString localPath, QString name, qint64 width)
{
    try {
        Json body = Json::object();
        body["order_id"] = 0;
        body["url"] = url.toStdString();
        body["compressed_img_url"] = compressedImgUrl.toStdString();
        body["size"] = size;
        body["width"] = width;
        body["height"] = height;
        body["local_path"] = localPath.toStdString();
        body["upload_platform"] = 2;
        body["count"] = 1;
        body["name"] = name.toStdString();
        HttpsClient client;
        const std::optional<Json> reply = co_await client.post(Path, std::move(body));
        if (!reply || !reply->is_object())
            co_return 0;
        const auto data = reply->find("data");
        // A whole number that fits; a real with no fraction is taken as one.
        std::optional<qint64> id = data == reply->end() ? std::nullopt : JsonText::integer<qint64>(*data);
        // Reached when the id did not read as an integer: 12.0 becomes 12, while 12.5 leaves id
        // empty. The upper bound stays below the largest qint64, about 9.22e18, because casting a
        // larger double would be undefined.
        if (!id && data != reply->end() && data->is_number_float()) {
            const double real = data->get<double>();
            if (std::isfinite(real) && real == std::floor(real) && real > 0 && real < 9.2e18)
                id = static_cast<qint64>(real);
        }
        if (!id || *id <= 0)
            co_return 0;
        // Renews a live session only: a reply after sign-out brings nothing back.
        const Json whole = *reply;
        // Comes after the id check, so a reply without a positive id does not renew the session.
        co_await OrderReplyToken::renew(whole);
        co_return *id;
    } catch (const std::exception& e) {
        LoggerManager::error(QStringLiteral("the file record failed: %1").arg(QString::fromUtf8(e.what())));
        co_return 0;
    }
}

QCoro::Task<bool> OrderImageRecordServe::recordStoredFile(QString localPath, UploadUrlsModel urls)
{
    const QFileInfo info(localPath);
    // The header alone tells the size; 0 × 0 for a file that is no picture.
    QImageReader reader(localPath);
    const QSize size = reader.canRead() ? reader.size() : QSize();
    // An invalid QSize holds -1 for both sides, so it is replaced by 0 rather than sent.
    const qint64 width = size.isValid() ? size.width() : 0;
    const qint64 height = size.isValid() ? size.height() : 0;
    // Named, not temporaries of the co_await expression (g++ 12).
    const QString name = info.fileName();
    // Whole KiB, rounded down: 1535 bytes are recorded as 1, and anything under 1024 as 0.
    const qint64 kib = info.size() / 1024;
    auto recording
        = createOneOriginalPicLog(urls.compressedImageUrl, kib, height, urls.originalImageUrl, localPath, name, width);
    const qint64 id = co_await recording;
    co_return id > 0;
}
