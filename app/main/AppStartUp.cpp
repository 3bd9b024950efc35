#include "main/AppStartUp.h"

#include "chat/startup/InitStep.h"
#include "chat/startup/InitTxim.h"
#include "chat/state/LoginUserInfo.h"
#include "main/MyApp.h"
#include "main/QuitGuard.h"
#include "pages/navigation/NavigationHooks.h"
#include "platform/channels/PluginChannel.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/kit/ChatConversationController.h"
#include "platform/chat/kit/ChatServiceLocator.h"
#include "router/RouteTable.h"
#include "router/Router.h"
#include "services/core/ConstConfig.h"
#include "services/core/GlobalData.h"
#include "services/core/InitAppConfig.h"
#include "services/core/InitDeviceInfo.h"
#include "services/core/Settings.h"
#include "services/core/Storage.h"
#include "services/core/SystemAppearance.h"
#include "services/core/SystemTray.h"
#include "services/core/TlsTrust.h"
#include "services/core/TokenService.h"
#include "services/core/WindowService.h"
#include "services/drive/DriveHooks.h"
#include "services/drive/HiveServe.h"
#include "services/drive/SessionLoads.h"
#include "services/transfer/RecordedOriginals.h"

#include <QPointer>
#include <QWidget>

#include <cstdio>

namespace {
QPointer<QWidget>& rootViewPointer()
{
    static QPointer<QWidget> root;
    return root;
}
} // namespace

QWidget* AppStartUp::rootView() { return rootViewPointer().data(); }

namespace {
int failStartUp(const QString& step, const QString& error)
{
    std::fprintf(stderr, "kolvanedisk: start-up stopped at %s: %s\n", qPrintable(step), qPrintable(error));
    return 1;
}

// With a chat service address the network client takes the place of the built-in
// one; a bad address is reported and chat stays without a service.
void installChatClient()
{
    const QString chatUrl = Settings::instance().value(Settings::ChatUrl);
    if (chatUrl.isEmpty())
        return;
    QString error;
    if (!kolvane::chat::ChatClientManager::instance().installNetworkClient(chatUrl, &error))
        std::fprintf(stderr, "kolvanedisk: chat_url not used: %s\n", qPrintable(error));
}

void registerChatState()
{
    auto& locator = kolvane::chat::ChatServiceLocator::instance();
    locator.registerSingleton(std::make_shared<LoginUserInfo>());
    locator.registerSingleton(std::make_shared<kolvane::chat::ChatConversationController>());
}

bool isUnsupported(const kolvane::channels::ChannelReply& reply)
{
    return !reply.ok && reply.error.contains(QStringLiteral("unsupported"), Qt::CaseInsensitive);
}

// The translucent window effect. Linux has none: the host answers
// "unsupported" and the window stays opaque, which is not a failure.
QCoro::Task<QString> initWindowEffect()
{
    using kolvane::channels::ChannelReply;
    using kolvane::channels::PluginChannel;
    PluginChannel effects(kolvane::channels::plugin::WindowEffects);
    const ChannelReply initialised = co_await effects.call(QStringLiteral("initialize"));
    if (isUnsupported(initialised))
        co_return QString();
    if (!initialised.ok)
        co_return initialised.error;
    QVariantList arguments;
    arguments.append(QStringLiteral("acrylic"));
    const ChannelReply applied = co_await effects.call(QStringLiteral("setEffect"), arguments);
    if (!applied.ok && !isUnsupported(applied))
        co_return applied.error;
    co_return QString();
}
} // namespace

QSize AppStartUp::windowSizeFor(bool signedIn) { return signedIn ? SignedInSize : SignedOutSize; }

QCoro::Task<int> AppStartUp::run()
{
    Settings::instance();
    ConstConfig::loadStartingValues();
    QString error;
    if (!TlsTrust::install(&error))
        co_return failStartUp(QStringLiteral("trust"), error);

    co_await Storage::init();
    // Without the preferences a sign-in could not be kept: the session would
    // vanish at the next request.
    if (!Storage::isOpen())
        co_return failStartUp(QStringLiteral("Storage"), QStringLiteral("the preferences could not be opened"));
    // Moves the records of earlier runs out of the credential store while
    // the window opens; the first lookup waits for it.
    RecordedOriginals::open();

    HiveServe hive(1024);
    const bool hiveOpen = co_await hive.init(&error);
    if (!hiveOpen)
        co_return failStartUp(QStringLiteral("HiveServe"), error);
    DriveHooks::install();

    const bool deviceRead = co_await InitDeviceInfo::call();
    if (!deviceRead)
        co_return failStartUp(
            QStringLiteral("InitDeviceInfo"), QStringLiteral("the device information could not be read"));

    // Never fails: the saved copy stands in for an unreachable server.
    co_await InitAppConfig::initEncrypt();

    // Chat problems are reported by the chat start-up itself and never stop the client.
    installChatClient();
    InitTxim initTxim;
    co_await initTxim.initIMSDKAndAddIMListeners();

    registerChatState();
    InitStep::setTheme();

    const QString effectError = co_await initWindowEffect();
    if (!effectError.isEmpty())
        co_return failStartUp(QStringLiteral("window effect"), effectError);

    const bool signedIn = co_await TokenService::isUserLoggedIn();

    // The router asks the session keepers, never keeps a session of its own.
    Router::instance().setSignedInCheck(&TokenService::isUserLoggedIn);
    RouteTable::setUserIdSource([] { return GlobalData::userId; });
    NavigationHooks::startSessionLoads = [](QWidget*) { SessionLoads::start(); };
    // The desktop's appearance picks one of the root view's two themes.
    const SystemAppearance::Scheme scheme = co_await SystemAppearance::read();
    auto* root = new MyApp(
        nullptr, scheme == SystemAppearance::Scheme::Dark ? AppTheme::Appearance::Dark : AppTheme::Appearance::Light);
    rootViewPointer() = root;
    root->build();

    const bool contentSet = co_await WindowService::setContent(root);
    if (!contentSet) {
        delete root;
        co_return failStartUp(QStringLiteral("window"), QStringLiteral("the main window did not take the root view"));
    }
    const bool shaped = co_await WindowService::resizeFixedMinimum(windowSizeFor(signedIn));
    const bool titled = co_await WindowService::setTitle(WindowTitle);
    const bool shown = co_await WindowService::show();
    if (!shaped || !titled || !shown)
        co_return failStartUp(QStringLiteral("window"), QStringLiteral("the main window could not be shown"));

    // From here on a close asks first while an editor holds unsaved work.
    co_await QuitGuard::install();
    co_await SystemTray::initSystemTray();
    co_return 0;
}
