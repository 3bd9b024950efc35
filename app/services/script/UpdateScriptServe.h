#pragma once

#include "app_export.h"
#include "models/order/MovieScriptData.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Writes an order's shooting script: one shot, a list of shots, a deletion.
// A call is done when a reply with code 0 arrives; its non-empty "token"
// then renews the session. A refusal opens an alert with the reply's
// "message" over the window and returns at once, without waiting for it.
// A write whose answer is lost may have happened all the same: that is no
// failure, and nothing is shown; the caller reads what the server holds
// before it writes again or says anything failed (the platform's calls
// carry no request key, so a second write would store a second shot).
class APP_EXPORT UpdateScriptServe {
public:
    static inline const QString SavePath = QStringLiteral("/mobileapp/order/movie_script/save_order_script");
    static inline const QString SaveListPath = QStringLiteral("/mobileapp/order/movie_script/save_order_script_list");
    static inline const QString DeletePath = QStringLiteral("/mobileapp/order/movie_script/get_delete_order_script");
    static inline const QString HistoryPath = QStringLiteral("/mobileapp/order/movie_script/get_history_script");

    // What the server says when a shot is not (or no longer) stored.
    static inline const QString MissingShotMessage = QStringLiteral("分镜不存在");

    enum class Outcome {
        Done,
        // The server said no; its message has been shown.
        Refused,
        // No answer (or one that does not say what became of the write).
        Unanswered,
    };

    struct Saved {
        Outcome outcome = Outcome::Unanswered;
        MovieScriptData shot;
    };
    // Stores one shot. When done the shot comes back with the reply's
    // "script_id" and "relation_id"; otherwise as it was given. A success
    // without both ids counts as unanswered: only a read tells them.
    static QCoro::Task<Saved> call(qint64 orderId, MovieScriptData shot);
    // Stores the shots as given: new ones (ids 0) or a new order of stored ones.
    static QCoro::Task<Outcome> saveList(qint64 orderId, QList<MovieScriptData> shots);
    // A shot the server does not hold is deleted already: done, unannounced.
    static QCoro::Task<Outcome> deleteScript(qint64 relationId, qint64 scriptId);
};
