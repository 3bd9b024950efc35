/*
 * Sets up the application-wide state together with the root view and restores the application's
 * former look when the view goes. The constructor saves that look, builds both themes from the
 * same colour roles, hands services their route to the transfer queue and applies the theme in
 * use. build() is a separate step after construction, because the router needs the page area that
 * the constructor makes.
 */
#include "main/MyApp.h"

#include "chat/state/CustomStickerPackageData.h"
#include "chat/state/DefaultThemeData.h"
#include "chat/state/LocalSetting.h"
#include "provider/Counter.h"
#include "provider/TransfersProvider.h"
#include "router/Router.h"
#include "router/SignOutRoute.h"
#include "services/core/Logout.h"
#include "services/drive/SessionLoads.h"
#include "widgets/overlay/OverlayHost.h"

#include <QApplication>
#include <QPointer>

namespace {
QPointer<MyApp>& current()
{
    // A QPointer turns null by itself when the view is destroyed, so instance() then gives null
    // instead of a dangling pointer.
    static QPointer<MyApp> app;
    return app;
}
} // namespace

// Members are initialised in declaration order: m_theme must stay declared before the two themes,
// which read its colour roles. The previous palette, font and style sheet are captured here
// because theme().apply() in the body replaces them.
MyApp::MyApp(QWidget* parent, AppTheme::Appearance appearance)
    : QWidget(parent)
    , m_theme(new DefaultThemeData)
    , m_localSetting(new LocalSetting)
    , m_stickers(new CustomStickerPackageData)
    , m_lightTheme(AppTheme::forAppearance(AppTheme::Appearance::Light, m_theme->theme()))
    , m_darkTheme(AppTheme::forAppearance(AppTheme::Appearance::Dark, m_theme->theme()))
    , m_appearance(appearance)
    , m_pageArea(new QWidget(this))
    , m_previousPalette(QApplication::palette())
    , m_previousFont(QApplication::font())
    , m_previousStyleSheet(qApp->styleSheet())
{
    setObjectName(QStringLiteral("rootView"));
    setWindowTitle(QStringLiteral("Ostrela"));
    setAutoFillBackground(true);
    m_pageArea->setObjectName(QStringLiteral("pageArea"));
    // Owned here, so they go with the root view.
    m_theme->setParent(this);
    m_localSetting->setParent(this);
    m_stickers->setParent(this);
    Counter::instance();
    // The one transfer queue of the run; the stored list read at sign-in goes to it.
    TransfersProvider::instance();
    SessionLoads::setFileList
        = [](QList<TransfersModel> list) { TransfersProvider::instance().setFileList(std::move(list)); };
    Logout::endTransfers = &SignOutRoute::endTransfers;
    current() = this;
    theme().apply();
    OverlayHost::setRoot(this);
}

MyApp::~MyApp()
{
    qApp->setStyleSheet(m_previousStyleSheet);
    QApplication::setPalette(m_previousPalette);
    QApplication::setFont(m_previousFont);
}

MyApp* MyApp::instance() { return current().data(); }

const AppTheme& MyApp::themeFor(AppTheme::Appearance appearance) const
{
    return appearance == AppTheme::Appearance::Dark ? m_darkTheme : m_lightTheme;
}

void MyApp::setAppearance(AppTheme::Appearance appearance)
{
    if (appearance == m_appearance)
        return;
    m_appearance = appearance;
    theme().apply();
}

void MyApp::build()
{
    Router::instance().attach(m_pageArea);
    Router::instance().start();
}

void MyApp::resizeEvent(QResizeEvent* event)
{
    // No layout manages the page area, so it is fitted to the view by hand on each resize.
    m_pageArea->setGeometry(rect());
    QWidget::resizeEvent(event);
}
