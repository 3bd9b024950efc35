#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The client of the platform server. All instances share one connection and
// one set of signature headers: each construction re-stamps "verify-time",
// "verify-encrypt" and "referer", and every request of any instance carries the
// pair stamped last. Failures never escape: a failed call gives nothing, after
// one "请求错误: " console line.
class APP_EXPORT HttpsClient {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    HttpsClient();

    // `query`: a JSON object in its own key order; strings, numbers and
    // booleans as values, a list repeats its key, null sends the bare key.
    QCoro::Task<std::optional<nlohmann::ordered_json>> get(
        QString path, nlohmann::ordered_json query = nlohmann::ordered_json::object());
    // A GET that changes the server (the platform deletes a shot so): sent
    // once, as a POST is, never a second time when its answer is slow or
    // lost; the caller settles a lost answer by reading.
    QCoro::Task<std::optional<nlohmann::ordered_json>> getOnce(
        QString path, nlohmann::ordered_json query = nlohmann::ordered_json::object());
    // `body`: sent as JSON text in its own key order.
    QCoro::Task<std::optional<nlohmann::ordered_json>> post(QString path, nlohmann::ordered_json body);

    // "Authorization" with the stored session token, or nothing.
    static QCoro::Task<Headers> _getUpdatedHeaders();

    // Lower-case hex MD5 of the salt's UTF-8 bytes followed by the time text.
    static QByteArray signature(const QString& salt, const QByteArray& timeText);
    static QByteArray encodeQuery(const nlohmann::ordered_json& query);
    // Base and path with exactly one "/" between them.
    static QString joinUrl(const QString& base, const QString& path);

    // The headers every request carries now (tests, diagnostics).
    static Headers sharedHeaders();
    // Closes the shared connection's idle connections: the next request
    // opens a new one, as the first of a run does (tests).
    static void closeIdleConnectionsForTest();

    static constexpr int ConnectTimeoutMs = 5000;
    // The receive time-out counts from the last byte; a reply that trickles
    // would hold a call for ever without a limit on the whole call.
    static constexpr int ReceiveTimeoutMs = 5000;
    static constexpr int TotalTimeoutMs = 30000;
    // A shorter limit on the whole call, for tests; nothing restores the default.
    static void setTotalTimeoutForTest(std::optional<int> ms);
    // Calls of any instance not yet ended. A test waits for none before it
    // ends: a call still waiting when the application goes never ends (its
    // reply goes with the shared connection).
    static int callsInFlight();

private:
    enum class Effect { Reads, Writes };
    QCoro::Task<std::optional<nlohmann::ordered_json>> send(
        QByteArray method, QString path, QByteArray query, std::optional<QByteArray> body, Effect effect);
};
