#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class PlatformDouble;
struct RecordedRequest;
struct SandboxResponse;

// The platform's shooting-script calls, with state: each order's shots and
// the user's history of earlier shots. Stored shots get ids when they arrive
// with 0; a shot sent with ids must be one it stores. An order's script is
// answered with shots and pictures out of their "sort" order, as the platform
// promises no order. It checks a session, the body's keys and their kinds.
class ScriptEndpoints {
public:
    static inline const QString Base = QStringLiteral("/mobileapp/order/movie_script/");

    explicit ScriptEndpoints(qint64 userId);

    void install(PlatformDouble& platform);

    // Stores a shot (ids 0 get new ones) in an order's script; its ids.
    QPair<qint64, qint64> addShot(qint64 orderId, nlohmann::ordered_json shot);
    QPair<qint64, qint64> addHistory(nlohmann::ordered_json shot);

    // The order's shots as stored, in "sort" order.
    QList<nlohmann::ordered_json> shots(qint64 orderId) const;
    QList<nlohmann::ordered_json> history() const { return m_history; }

    // The next answer to the call at this path (one of the names below) is a
    // refusal with `message`, or no reply at all when `message` is empty.
    void failNext(const QString& call, const QString& message = {});
    // Answers to the call wait this long.
    void setDelay(const QString& call, int delayMs) { m_delays[call] = delayMs; }

    static inline const QString Read = QStringLiteral("get_order_script");
    static inline const QString Save = QStringLiteral("save_order_script");
    static inline const QString SaveList = QStringLiteral("save_order_script_list");
    static inline const QString Delete = QStringLiteral("get_delete_order_script");
    static inline const QString History = QStringLiteral("get_history_script");

    // A shot in the platform's form.
    static nlohmann::ordered_json shot(qint64 sort, const QString& focalLength, const QString& shootingScale,
        const QString& cameraPosition, const QString& duration, const QString& notes, const QString& link,
        const QStringList& references, const QStringList& scenes = {}, const QStringList& lights = {},
        const QStringList& postures = {});

private:
    SandboxResponse read(const RecordedRequest& request) const;
    SandboxResponse save(const RecordedRequest& request);
    SandboxResponse saveList(const RecordedRequest& request);
    SandboxResponse remove(const RecordedRequest& request);
    SandboxResponse historyPage(const RecordedRequest& request) const;
    std::optional<SandboxResponse> injected(const QString& call);
    SandboxResponse answer(const QString& call, SandboxResponse response) const;
    // Stores or updates one shot; the refusal's message when it cannot.
    std::optional<QString> store(qint64 orderId, nlohmann::ordered_json& shot);

    qint64 m_userId;
    qint64 m_nextScriptId = 7001;
    qint64 m_nextRelationId = 3001;
    QMap<qint64, QList<nlohmann::ordered_json>> m_orders;
    QList<nlohmann::ordered_json> m_history;
    QHash<QString, QString> m_failures;
    QHash<QString, int> m_delays;
};
