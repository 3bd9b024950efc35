#pragma once

#include "app_export.h"
#include "models/order/MovieScriptData.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Writes an order's shooting script: one shot, a list of shots, a deletion.
// A call succeeds when a reply with code 0 arrives; its non-empty "token"
// then renews the session. On any failure an alert with the reply's
// "message" (or the no-reply text) is opened over the window and the call
// returns its failure value at once, without waiting for the alert.
class APP_EXPORT UpdateScriptServe {
public:
    static inline const QString SavePath = QStringLiteral("/mobileapp/order/movie_script/save_order_script");
    static inline const QString SaveListPath = QStringLiteral("/mobileapp/order/movie_script/save_order_script_list");
    static inline const QString DeletePath = QStringLiteral("/mobileapp/order/movie_script/get_delete_order_script");
    static inline const QString HistoryPath = QStringLiteral("/mobileapp/order/movie_script/get_history_script");

    // Stores one shot. On success the shot takes the reply's "script_id" and
    // "relation_id" and is given back; otherwise it is left as it was and
    // the result is nothing.
    static QCoro::Task<std::optional<MovieScriptData>> call(qint64 orderId, MovieScriptData& shot);
    // Stores the shots as given: new ones (ids 0) or a new order of stored ones.
    static QCoro::Task<bool> saveList(qint64 orderId, QList<MovieScriptData> shots);
    static QCoro::Task<bool> deleteScript(qint64 relationId, qint64 scriptId);
};
