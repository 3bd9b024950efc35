#include "services/transfer/ConstantTransferList.h"

#include "services/core/LoggerManager.h"
#include "services/core/Storage.h"

#include <QCoroFuture>
#include <QtConcurrent>

namespace {
// The whole list as JSON text; nothing when a text of it has no JSON form.
std::optional<QString> listText(const QList<TransfersModel>& list)
{
    try {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const TransfersModel& task : list)
            out.push_back(task.toMap());
        return QString::fromStdString(out.dump());
    } catch (const std::exception& e) {
        LoggerManager::warning(
            QStringLiteral("the transfer list has no stored form: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

// A plain function starts the worker: g++ 12 destroys the captures of a
// lambda made inside a coroutine's co_await expression twice.
QFuture<std::optional<QString>> listTextLater(const QList<TransfersModel>& list)
{
    return QtConcurrent::run(listText, list);
}
} // namespace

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
    // A list of a thousand tasks takes tens of milliseconds to write out:
    // done on a worker, so the window never waits for it.
    QFuture<std::optional<QString>> writing = listTextLater(list);
    const std::optional<QString> text = co_await writing;
    if (!text)
        co_return false;
    co_return co_await Storage::setText(Key, *text);
}
