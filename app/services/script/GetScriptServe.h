#pragma once

#include "app_export.h"
#include "models/order/MovieScriptData.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Reads an order's shooting script.
class APP_EXPORT GetScriptServe {
public:
    static inline const QString Path = QStringLiteral("mobileapp/order/movie_script/get_order_script");

    // The shots in the server's order. The reply's "code" is not looked at:
    // whatever list of shots it carries is the answer. Empty without a reply
    // or when the reply cannot be read; nothing is shown to the user. A
    // non-empty "token" renews the session.
    static QCoro::Task<QList<MovieScriptData>> orderScriptList(qint64 orderId);
    // The shots as the server holds them, an empty script included; nothing
    // when that is not known: no reply, a reply that cannot be read, or a
    // refusal without shots. A lost write is settled by this answer.
    static QCoro::Task<std::optional<QList<MovieScriptData>>> read(qint64 orderId);
};
