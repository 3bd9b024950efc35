#include "services/drive/BaiduDiskManager.h"

#include "models/common/JsonReadError.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/LogRedactor.h"
#include "services/core/LoggerManager.h"
#include "services/core/Settings.h"
#include "utils/PrivateTempFolder.h"
#include "utils/SafeFileName.h"

#include <QDebug>

using Json = nlohmann::ordered_json;
using kolvane::drive::DriveReply;
using kolvane::drive::DriveRestClient;

namespace {
const QString DefaultApiUrl = QStringLiteral("https://pan.baidu.com/");
const QString DefaultUploadUrl = QStringLiteral("https://d.pcs.baidu.com/");

QString scrubbed(const QString& text) { return LogRedactor::scrub(text); }

// The entries of a listing under `key`; JsonReadError when one does not read.
QList<DriveFileEntry> entriesOf(const Json& body, const char* key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_array())
        throw JsonReadError(std::string("\"") + key + "\" is missing or not a list");
    QList<DriveFileEntry> entries;
    entries.reserve(static_cast<qsizetype>(it->size()));
    for (const Json& item : *it)
        entries.append(DriveFileEntry::fromJson(item));
    return entries;
}

bool hasFolder(const QList<DriveFileEntry>& entries, const QString& name)
{
    for (const DriveFileEntry& e : entries) {
        if (e.isFolder() && e.serverFilename == name)
            return true;
    }
    return false;
}

QString entriesText(const QList<DriveFileEntry>& entries)
{
    QStringList paths;
    for (const DriveFileEntry& e : entries)
        paths.append(e.path);
    return QStringLiteral("%1 项 [%2]").arg(entries.size()).arg(paths.join(QStringLiteral(", ")));
}
} // namespace

BaiduDiskManager::BaiduDiskManager(QString token)
    : accessToken(std::move(token))
    , getInfoClient(apiBaseUrl(), accessToken)
    , manageFileClient(apiBaseUrl(), accessToken)
    , uploadClient(uploadBaseUrl(), accessToken)
{
    // The token rides in every address; it must never reach a log line.
    LogRedactor::addSecret(accessToken);
    // Re-stamps the platform's signature headers, as every handle does.
    HttpsClient stamp;
}

QString BaiduDiskManager::apiBaseUrl() { return Settings::instance().value(Settings::DriveApiUrl, DefaultApiUrl); }

QString BaiduDiskManager::uploadBaseUrl()
{
    return Settings::instance().value(Settings::DriveUploadUrl, DefaultUploadUrl);
}

QString BaiduDiskManager::fullPath(const QString& relPath)
{
    return AppFolder + (relPath.startsWith(QLatin1Char('/')) ? relPath.mid(1) : relPath);
}

QString BaiduDiskManager::orderDirName(qint64 orderId, const QString& buyerName)
{
    return QString::number(orderId) + QLatin1Char('_') + buyerName;
}

bool BaiduDiskManager::isAcceptableOrderDirName(const QString& name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString BaiduDiskManager::imageFolder(const QString& dirName, bool compressed, BaiduImageDirType type)
{
    return AppFolder + dirName + QLatin1Char('/') + (compressed ? CompressedCopyFolder : OriginalCopyFolder)
        + QLatin1Char('/') + BaiduImageDir::folderName(type);
}

QCoro::Task<QList<DriveFileEntry>> BaiduDiskManager::getImgList(int num, QString relPath, bool recursion)
{
    try {
        DriveRestClient::Params query;
        query.append(qMakePair(QStringLiteral("method"), QStringLiteral("imagelist")));
        query.append(qMakePair(QStringLiteral("parent_path"), fullPath(relPath)));
        if (recursion)
            query.append(qMakePair(QStringLiteral("recursion"), QStringLiteral("1")));
        query.append(qMakePair(QStringLiteral("order"), QStringLiteral("name")));
        query.append(qMakePair(QStringLiteral("limit"), QStringLiteral("1000")));
        query.append(qMakePair(QStringLiteral("web"), QStringLiteral("1")));
        query.append(qMakePair(QStringLiteral("page"), QStringLiteral("1")));
        query.append(qMakePair(QStringLiteral("num"), QString::number(num)));
        const DriveReply reply = co_await getInfoClient.get(FilePath, query);
        if (!reply.ok)
            throw std::runtime_error(reply.error.toStdString());
        const QList<DriveFileEntry> entries = entriesOf(reply.body, "info");
        LoggerManager::info(QStringLiteral("获取百度网盘的图片列表成功：") + entriesText(entries));
        co_return entries;
    } catch (const std::exception& e) {
        LoggerManager::error(QStringLiteral("获取百度网盘的图片列表失败：") + scrubbed(QString::fromUtf8(e.what())));
        co_return QList<DriveFileEntry>();
    }
}

QCoro::Task<std::optional<QList<DriveFileEntry>>> BaiduDiskManager::listFolder(QString absolutePath, QString* error)
{
    try {
        DriveRestClient::Params query;
        query.append(qMakePair(QStringLiteral("method"), QStringLiteral("list")));
        query.append(qMakePair(QStringLiteral("order"), QStringLiteral("name")));
        query.append(qMakePair(QStringLiteral("limit"), QStringLiteral("1000")));
        query.append(qMakePair(QStringLiteral("web"), QStringLiteral("1")));
        query.append(qMakePair(QStringLiteral("dir"), absolutePath));
        const DriveReply reply = co_await getInfoClient.get(FilePath, query);
        if (!reply.ok)
            throw std::runtime_error(reply.error.toStdString());
        co_return entriesOf(reply.body, "list");
    } catch (const std::exception& e) {
        if (error)
            *error = scrubbed(QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<QList<DriveFileEntry>> BaiduDiskManager::getFileList(QString relPath)
{
    QString error;
    const std::optional<QList<DriveFileEntry>> entries = co_await listFolder(fullPath(relPath), &error);
    if (!entries) {
        LoggerManager::error(QStringLiteral("获取百度网盘的文件列表失败：") + error);
        co_return QList<DriveFileEntry>();
    }
    co_return *entries;
}

QCoro::Task<bool> BaiduDiskManager::createAbsolute(QString absolutePath, QString* error)
{
    try {
        DriveRestClient::Params query;
        query.append(qMakePair(QStringLiteral("method"), QStringLiteral("create")));
        DriveRestClient::Params form;
        form.append(qMakePair(QStringLiteral("path"), absolutePath));
        form.append(qMakePair(QStringLiteral("isdir"), QStringLiteral("1")));
        form.append(qMakePair(QStringLiteral("rtype"), QStringLiteral("0")));
        form.append(qMakePair(QStringLiteral("async"), QStringLiteral("0")));
        const DriveReply reply = co_await manageFileClient.postForm(FilePath, query, form);
        if (!reply.ok)
            throw std::runtime_error(reply.error.toStdString());
        co_return true;
    } catch (const std::exception& e) {
        if (error)
            *error = scrubbed(QString::fromUtf8(e.what()));
        co_return false;
    }
}

QCoro::Task<bool> BaiduDiskManager::createFolder(QString relPath)
{
    QString error;
    if (co_await createAbsolute(fullPath(relPath), &error)) {
        LoggerManager::info(QStringLiteral("创建百度网盘的文件夹成功：") + relPath);
        co_return true;
    }
    LoggerManager::error(QStringLiteral("创建百度网盘的文件夹失败：") + error);
    co_return false;
}

QCoro::Task<> BaiduDiskManager::moveFile(QList<DriveMoveItem> items)
{
    try {
        Json list = Json::array();
        for (const DriveMoveItem& item : items)
            list.push_back(item.toJson());
        const QString listText = QString::fromStdString(list.dump());
        DriveRestClient::Params query;
        query.append(qMakePair(QStringLiteral("opera"), QStringLiteral("move")));
        query.append(qMakePair(QStringLiteral("method"), QStringLiteral("filemanager")));
        DriveRestClient::Params form;
        form.append(qMakePair(QStringLiteral("filelist"), listText));
        form.append(qMakePair(QStringLiteral("ondup"), QStringLiteral("newcopy")));
        form.append(qMakePair(QStringLiteral("async"), QStringLiteral("0")));
        const DriveReply reply = co_await manageFileClient.postForm(FilePath, query, form);
        if (!reply.ok)
            throw std::runtime_error(reply.error.toStdString());
        LoggerManager::info(QStringLiteral("移动百度文件成功，移动的文件为：") + listText);
    } catch (const std::exception& e) {
        LoggerManager::error(QStringLiteral("移动百度文件失败：") + scrubbed(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<std::optional<Json>> BaiduDiskManager::getFileMetas(QList<qint64> fsIds)
{
    try {
        if (fsIds.isEmpty() || fsIds.size() > MaxMetaIds)
            throw std::runtime_error(QStringLiteral("file metadata asked for %1 ids (1 to %2 allowed)")
                                         .arg(fsIds.size())
                                         .arg(MaxMetaIds)
                                         .toStdString());
        QStringList ids;
        for (qint64 id : fsIds)
            ids.append(QString::number(id));
        DriveRestClient::Params query;
        query.append(qMakePair(QStringLiteral("method"), QStringLiteral("filemetas")));
        query.append(qMakePair(
            QStringLiteral("fsids"), QString(QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']'))));
        query.append(qMakePair(QStringLiteral("dlink"), QStringLiteral("1")));
        const DriveReply reply = co_await getInfoClient.get(MultimediaPath, query);
        if (!reply.ok)
            throw std::runtime_error(reply.error.toStdString());
        const auto list = reply.body.find("list");
        if (list == reply.body.end() || !list->is_array())
            throw std::runtime_error("the metadata reply has no \"list\"");
        co_return *list;
    } catch (const std::exception& e) {
        LoggerManager::error(QStringLiteral("获取百度网盘文件信息失败：") + scrubbed(QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> BaiduDiskManager::getBaiduDiskFile(DriveFileEntry entry)
{
    try {
        QList<qint64> ids;
        ids.append(entry.fsId);
        const std::optional<Json> metas = co_await getFileMetas(ids);
        if (!metas || metas->empty() || !(*metas)[0].is_object())
            throw std::runtime_error("the drive gave no metadata for the file");
        const Json& first = (*metas)[0];
        const auto dlink = first.find("dlink");
        const auto filename = first.find("filename");
        if (dlink == first.end() || !dlink->is_string() || filename == first.end() || !filename->is_string())
            throw std::runtime_error("the metadata has no download address or file name");
        const QString name = SafeFileName::check(QString::fromStdString(filename->get<std::string>()));
        if (name.isEmpty())
            throw std::runtime_error("the drive's file name is not a usable file name");
        const QString folder = PrivateTempFolder::makeUnique();
        if (folder.isEmpty())
            throw std::runtime_error("no private temporary folder");
        const QString destination = folder + QLatin1Char('/') + name;
        const DriveReply reply
            = co_await getInfoClient.download(QString::fromStdString(dlink->get<std::string>()), destination);
        if (!reply.ok)
            throw std::runtime_error(reply.error.toStdString());
        co_return destination;
    } catch (const std::exception& e) {
        LoggerManager::error(QStringLiteral("下载百度网盘文件失败：") + scrubbed(QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
}

QCoro::Task<bool> BaiduDiskManager::ensureFolder(QString parent, QString name, QString* error)
{
    const std::optional<QList<DriveFileEntry>> entries = co_await listFolder(parent, error);
    if (!entries)
        co_return false;
    if (hasFolder(*entries, name))
        co_return true;
    co_return co_await createAbsolute(parent + QLatin1Char('/') + name, error);
}

QCoro::Task<bool> BaiduDiskManager::checkOrderFolderIntegrity(QString dirName)
{
    QString error;
    bool done = false;
    if (!isAcceptableOrderDirName(dirName)) {
        error = QStringLiteral("the order folder name is not a plain folder name");
    } else {
        const QString appRoot = QStringLiteral("/apps/Ostrela");
        const QString orderFolder = appRoot + QLatin1Char('/') + dirName;
        done = co_await ensureFolder(QStringLiteral("/apps"), QStringLiteral("Ostrela"), &error);
        if (done)
            done = co_await ensureFolder(appRoot, dirName, &error);
        if (done) {
            const std::optional<QList<DriveFileEntry>> entries = co_await listFolder(orderFolder, &error);
            done = entries.has_value();
            if (done && !hasFolder(*entries, OriginalCopyFolder))
                done = co_await createAbsolute(orderFolder + QLatin1Char('/') + OriginalCopyFolder, &error);
            if (done && !hasFolder(*entries, CompressedCopyFolder))
                done = co_await createAbsolute(orderFolder + QLatin1Char('/') + CompressedCopyFolder, &error);
        }
    }
    if (!done) {
        const QString line = QStringLiteral("检查订单文件夹完备性失败：") + error;
        qWarning().noquote() << line;
        LoggerManager::error(line);
        co_return false;
    }
    // The picture folders are made behind the caller's back, side by side.
    _checkOrderFolderIntegrity(accessToken, OriginalCopyFolder, dirName);
    _checkOrderFolderIntegrity(accessToken, CompressedCopyFolder, dirName);
    LoggerManager::info(QStringLiteral("检查订单文件夹完备性成功：") + dirName);
    co_return true;
}

QCoro::Task<> BaiduDiskManager::_checkOrderFolderIntegrity(QString token, QString copyFolder, QString dirName)
{
    BaiduDiskManager manager(token);
    const QString folder = QStringLiteral("/apps/Ostrela/") + dirName + QLatin1Char('/') + copyFolder;
    QString error;
    const std::optional<QList<DriveFileEntry>> entries = co_await manager.listFolder(folder, &error);
    if (!entries)
        co_return;
    for (BaiduImageDirType type : BaiduImageDir::all()) {
        const QString name = BaiduImageDir::folderName(type);
        if (hasFolder(*entries, name))
            continue;
        if (!co_await manager.createAbsolute(folder + QLatin1Char('/') + name, &error))
            co_return;
    }
}

QCoro::Task<> BaiduDiskManager::getVipInfo()
{
    try {
        DriveRestClient::Params query;
        query.append(qMakePair(QStringLiteral("method"), QStringLiteral("uinfo")));
        const DriveReply reply = co_await getInfoClient.get(NasPath, query);
        if (!reply.ok)
            throw std::runtime_error(reply.error.toStdString());
        const auto level = reply.body.find("vip_type");
        if (level == reply.body.end() || !level->is_number_integer())
            throw std::runtime_error("\"vip_type\" is missing or not an integer");
        GlobalData::baiduDiskVipType = static_cast<int>(level->get<qint64>());
        LoggerManager::info(QStringLiteral("百度网盘用户的VIP等级为：%1").arg(GlobalData::baiduDiskVipType));
    } catch (const std::exception& e) {
        LoggerManager::error(QStringLiteral("获取百度网盘用户的VIP等级失败：") + scrubbed(QString::fromUtf8(e.what())));
    }
}
