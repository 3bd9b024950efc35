#include "main/AppStartUp.h"

#include "router/RouteTable.h"
#include "router/Router.h"
#include "services/ConstConfig.h"
#include "services/GlobalData.h"
#include "services/Settings.h"
#include "services/SystemTray.h"
#include "services/TokenService.h"
#include "services/TlsTrust.h"
#include "services/WindowService.h"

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

QCoro::Task<int> AppStartUp::run()
{
    Settings::instance();
    ConstConfig::loadStartingValues();
    QString trustError;
    if (!TlsTrust::install(&trustError)) {
        std::fprintf(stderr, "kolvanedisk: %s\n", qPrintable(trustError));
        co_return 1;
    }

    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("rootView"));
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, QColor(0x1F, 0x1F, 0x1F));
    root->setPalette(palette);
    rootViewPointer() = root;
    router().attach(root);
    // The router asks the session keepers, never keeps a session of its own.
    router().setSignedInCheck(&TokenService::isUserLoggedIn);
    RouteTable::setUserIdSource([] { return GlobalData::userId; });
    router().start();

    if (!co_await WindowService::setContent(root)) {
        delete root;
        std::fprintf(stderr, "kolvanedisk: the main window did not take the root view\n");
        co_return 1;
    }
    const bool shaped = co_await WindowService::resizeFixedMinimum(SignedOutSize);
    const bool titled = co_await WindowService::setTitle(WindowTitle);
    const bool shown = co_await WindowService::show();
    if (!shaped || !titled || !shown) {
        std::fprintf(stderr, "kolvanedisk: the main window could not be shown\n");
        co_return 1;
    }
    co_await SystemTray::initSystemTray();
    co_return 0;
}
