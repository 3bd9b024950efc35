/*
 * Posts the record of an uploaded original picture and hands back the new record's id, with 0
 * standing for failure throughout. recordUploadedOriginal gathers the addresses, size and pixels,
 * passes them to createOneOriginalPicLog for the request, and logs how it went.
 */
#include "services/order/OrderPicManage.h"

#include "models/common/JsonRecord.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/order/OrderReplyToken.h"

#include <QFileInfo>
#include <QImageReader>

using Json = nlohmann::ordered_json;

QCoro::Task<qint64> OrderPicManage::createOneOriginalPicLog(qint64 orderId, QString url, QString compressedImgUrl,
    qint64 size, qint64 width, qint64 height, QString localPath, QString name)
{
    Json body = Json::object();
    body["order_id"] = orderId;
    body["url"] = url.toStdString();
    body["compressed_img_url"] = compressedImgUrl.toStdString();
    body["size"] = size;
    body["width"] = width;
    body["height"] = height;
    body["local_path"] = localPath.toStdString();
    // The platform's fixed values for an original from the desktop client.
    body["upload_platform"] = 4;
    body["count"] = 0;
    body["name"] = name.toStdString();
    body["is_picked"] = 0;
    body["is_bought"] = 0;
    HttpsClient client;
    const std::optional<Json> reply = co_await client.post(OriginalPicPath, std::move(body));
    if (!reply || !reply->is_object())
        co_return 0;
    const auto data = reply->find("data");
    // A null "data" counts as missing: the token is left unused and the answer is 0.
    if (data == reply->end() || data->is_null())
        co_return 0;
    // Renewed before the id is read, so "data" that is no integer still renews the session, though
    // the result is 0.
    co_await OrderReplyToken::renew(*reply);
    co_return jsonrecord::Value<qint64>::read(*data).value_or(0);
}

QCoro::Task<qint64> OrderPicManage::recordUploadedOriginal(qint64 orderId, QString localPath, QString name,
    std::shared_ptr<BaiduImageFile> onDrive, std::optional<UploadUrlsModel> urls)
{
    QString url;
    QString compressedUrl;
    // The object store's addresses win when both sources are given. With neither, both texts stay
    // empty and the record is posted all the same.
    if (urls) {
        url = urls->originalImageUrl;
        compressedUrl = urls->compressedImageUrl;
    } else if (onDrive) {
        url = onDrive->oriFile ? onDrive->oriFile->path : QString();
        compressedUrl = onDrive->file.path;
    }
    const qint64 bytes = QFileInfo(localPath).size();
    // Rounds to the nearest KiB: 1535 bytes give 2047 / 1024 = 1, 1536 give 2048 / 1024 = 2, and a
    // file under 512 bytes gives 0.
    const qint64 kib = (bytes + 512) / 1024;
    // The header is enough for the size.
    const QSize pixels = QImageReader(localPath).size();
    // An unreadable picture has the invalid size -1 × -1, which qMax turns into 0 × 0.
    const qint64 id = co_await createOneOriginalPicLog(
        orderId, url, compressedUrl, kib, qMax(0, pixels.width()), qMax(0, pixels.height()), localPath, name);
    if (id > 0)
        LoggerManager::info(QStringLiteral("原图已记录到订单：") + name);
    else
        LoggerManager::error(QStringLiteral("原图记录失败: ") + name);
    co_return id;
}
