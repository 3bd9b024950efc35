#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

#include <functional>

// Ends the session; every way out of it (the side bar's sign-out, the chat
// service putting the user offline) goes through here. It leaves the page and
// the window to its caller (SignOutRoute on the UI side).
class APP_EXPORT Logout {
public:
    // Never fails: a chat service that refuses the sign-out does not keep the
    // session alive on this side. Runs once at a time: a call while one runs
    // does nothing, as a second pass would store the queue it just emptied as
    // the account's whole transfer list.
    static QCoro::Task<> call();
    // A sign-out has started and not yet ended.
    static bool isRunning();
    // Completes once no sign-out runs (at once when none does).
    static QCoro::Task<> whenEnded();
    // Shown while a sign-out waits for an upload's last step to be answered.
    static inline const QString WaitingForTransfersText = QStringLiteral("正在等待传输完成后退出登录…");

    // Ends the leaving account's transfers while it is still the signed-in
    // one, so that they are stored as its own (the transfer queue sets it).
    static inline std::function<QCoro::Task<>()> endTransfers;
};
