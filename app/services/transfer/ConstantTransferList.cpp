#include "services/transfer/ConstantTransferList.h"

#include "services/core/LoggerManager.h"
#include "services/core/Storage.h"

std::optional<QList<TransfersModel>> ConstantTransferList::getData()
{
    const std::optional<nlohmann::ordered_json> stored = Storage::getData(Key);
    if (!stored || !stored->is_array())
        return std::nullopt;
    try {
        return TransfersModel::fromMapList(*stored);
    } catch (const std::exception& e) {
        LoggerManager::warning(
            QStringLiteral("the stored transfer list does not read: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

QCoro::Task<bool> ConstantTransferList::setData(QList<TransfersModel> list)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const TransfersModel& task : list)
        out.push_back(task.toMap());
    co_return co_await Storage::setData(Key, std::move(out));
}
