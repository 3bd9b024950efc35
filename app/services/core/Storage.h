#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// The preferences of the client: every value kept as JSON text under a key.
// The protected keys live in the desktop's credential store, everything
// else in the preferences file of the host. `init` loads both, so reads answer
// from memory at once; writes update memory first and then the store. A write
// that does not reach its store (a protected key while the credential store is
// unavailable included) keeps the value for this run, prints "存储数据失败: "
// and gives false; a removal that does not reach it gives false.
class APP_EXPORT Storage {
public:
    static inline const QStringList ProtectedKeys { QStringLiteral("MyToken"), QStringLiteral("AppConfig"),
        QStringLiteral("BaiduDiskAuth"), QStringLiteral("TransferList"), QStringLiteral("TransferListUnreadable"),
        QStringLiteral("RecordedOriginals") };
    static inline const QString DefaultCredentialService = QStringLiteral("kolvanedisk");

    static QCoro::Task<> init();
    static std::optional<nlohmann::ordered_json> getData(const QString& key);
    // The JSON text held for the key, for a large value that the caller reads
    // away from the event loop.
    static std::optional<QString> getText(const QString& key);
    static QCoro::Task<bool> setData(QString key, nlohmann::ordered_json value);
    // The same for a value already in its JSON text form (a large value the
    // caller wrote out away from the event loop); the text must be JSON.
    static QCoro::Task<bool> setText(QString key, QString jsonText);
    static QCoro::Task<bool> remove(QString key);
    // Holds the value for this run only and removes any stored copy, so that
    // a later run does not find a value that no longer belongs with the
    // others. True when the stored copy is gone.
    static QCoro::Task<bool> keepForRun(QString key, nlohmann::ordered_json value);
    // True when the value held for the key is the one in its store.
    static bool isStored(const QString& key);

    // True once `init` has loaded the preferences.
    static bool isOpen();

    static bool isProtectedKey(const QString& key) { return ProtectedKeys.contains(key); }
    // False once the credential store has failed in this run; the protected
    // values are then held in memory only (and their writes give false).
    static bool credentialStoreAvailable();

    // Forgets everything held in memory, as a new run would; tests name their
    // own credential service so that suites running side by side don't meet.
    static void resetForTest(const QString& credentialService = DefaultCredentialService);

private:
    static void credentialStoreFailed(const QString& error);
};
