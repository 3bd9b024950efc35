#pragma once

#include "app_export.h"
#include "pages/navigation/NavigationProfile.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QWidget;

// The session services the navigation shell starts; each is wired in by the
// part of the client that owns it. An unset hook is skipped.
class APP_EXPORT NavigationHooks {
public:
    // The signed-in user's profile for the footer; nothing on failure.
    static inline std::function<QCoro::Task<std::optional<NavigationProfile>>()> loadProfile;
    // Everything else the session needs when the shell first appears: the
    // cloud-space usage, the cloud-drive authorisation with its membership
    // level and the stored transfer list. Started, not awaited.
    static inline std::function<void(QWidget* shell)> startSessionLoads;
    // "退出登录": ends the session (token, user id, the stored profile) before
    // the shell shrinks the window and opens sign-in.
    static inline std::function<QCoro::Task<>()> signOut;

    static void resetForTest()
    {
        loadProfile = nullptr;
        startSessionLoads = nullptr;
        signOut = nullptr;
    }
};
