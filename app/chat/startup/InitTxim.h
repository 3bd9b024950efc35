#pragma once

#include "app_export.h"
#include "platform/chat/kit/ChatErrorReport.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// Starts the chat service: initialises the chat kit with the app id, fetches
// the user signature and signs the chat user in when a session exists. A new
// object is made for every start-up.
//
// When the platform cannot be reached for the signature (no reply at all), the
// chat user is not signed in with an empty signature, which the chat service
// would refuse for the rest of the run: the signature is asked for again with
// back-off, as the chat client reconnects, until it comes, the session ends or
// a later start-up takes over; then the chat user signs in.
class APP_EXPORT InitTxim {
public:
    static inline const QString UserSigPath = QStringLiteral("mobileapp/common/usersig/get_user_sig");
    static inline const QString InitFailedText = QStringLiteral("即时通信 SDK初始化失败");
    static inline const QString KickedOfflineText = QStringLiteral("您的账号已在其他设备登录");

    InitTxim() = default;

    QCoro::Task<> initIMSDKAndAddIMListeners();
    bool isInitialized() const { return m_isInitialized; }

    // The signature, or nothing after printing "Failed to get user sig". The
    // signature itself is never printed.
    static QCoro::Task<std::optional<QString>> getUserSig();
    static QCoro::Task<> onKickedOffline();
    static QCoro::Task<> getLoginUserInfo();
    static void onErrorReport(const kolvane::chat::ChatErrorReport& report);

    // How the session is ended when the chat service says it is over; the
    // router provides it, as the chat's start-up cannot reach the pages.
    using SignOut = QCoro::Task<> (*)();
    static void setSignOut(SignOut leave);
    // Told (the user id) once the chat service has taken the account's
    // sign-in, for what waits to be sent to it; constant-initialised: set
    // while the library loads.
    using SignedIn = void (*)(qint64 userId);
    static void setSignedIn(SignedIn signedIn);

    static QString chatUserId(qint64 userId) { return QStringLiteral("txim") + QString::number(userId); }

    // Waits before each new ask for the signature; the last one repeats. Each is
    // varied by up to a fifth so that many clients do not come back at once.
    static void setSignatureRetryDelaysMs(QList<int> delays);

private:
    struct Signature {
        std::optional<QString> sig;
        // No readable reply came: the platform could not be reached.
        bool unreachable = false;
    };
    static QCoro::Task<Signature> fetchUserSig();
    static QCoro::Task<> signInWhenReachable(quint64 startUp, qint64 userId);

    bool m_isInitialized = false;
};
