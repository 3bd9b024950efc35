/*
 * Keeps each list of download paths in Storage as a JSON array of texts, with keyOf naming the
 * entry for both reading and writing.
 */
#include "services/transfer/ConstantDownloadingList.h"

#include "services/core/Storage.h"

QString ConstantDownloadingList::keyOf(const QString& groupId, int type)
{
    if (type == Original)
        return groupId + QStringLiteral("_original_downloads");
    if (type == Refined)
        return groupId + QStringLiteral("_refined_downloads");
    // The empty key makes getData answer nothing, so a deletion with an unknown type ends before
    // it writes.
    return {};
}

std::optional<QStringList> ConstantDownloadingList::getData(const QString& groupId, int type)
{
    const QString key = keyOf(groupId, type);
    if (key.isEmpty())
        return std::nullopt;
    const std::optional<nlohmann::ordered_json> stored = Storage::getData(key);
    if (!stored || !stored->is_array())
        return std::nullopt;
    QStringList paths;
    for (const auto& item : *stored) {
        // One entry that is no text rejects the whole list, and a deletion then leaves the stored
        // value untouched.
        if (!item.is_string())
            return std::nullopt;
        paths.append(QString::fromStdString(item.get<std::string>()));
    }
    return paths;
}

QCoro::Task<> ConstantDownloadingList::deleteDownloadingList(QString groupId, int type, QString path)
{
    std::optional<QStringList> paths = getData(groupId, type);
    if (!paths)
        co_return;
    paths->removeAll(path);
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const QString& p : *paths)
        out.push_back(p.toStdString());
    // Taking "a" from ["a", "b", "a"] stores ["b"]; removing the last path stores an empty array
    // under the key.
    co_await Storage::setData(keyOf(groupId, type), std::move(out));
}
