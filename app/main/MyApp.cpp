#include "main/MyApp.h"

#include "provider/Counter.h"
#include "router/Router.h"
#include "utils/tximUtils/provider/CustomStickerPackageData.h"
#include "utils/tximUtils/provider/DefaultThemeData.h"
#include "utils/tximUtils/provider/LocalSetting.h"

#include <QPointer>

namespace {
QPointer<MyApp>& current()
{
    static QPointer<MyApp> app;
    return app;
}
} // namespace

MyApp::MyApp(QWidget* parent)
    : QWidget(parent), m_theme(new DefaultThemeData), m_localSetting(new LocalSetting),
      m_stickers(new CustomStickerPackageData)
{
    setObjectName(QStringLiteral("rootView"));
    setWindowTitle(QStringLiteral("Ostrela"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x1F, 0x1F, 0x1F));
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    // Owned here, so they go with the root view.
    m_theme->setParent(this);
    m_localSetting->setParent(this);
    m_stickers->setParent(this);
    Counter::instance();
    current() = this;
}

MyApp::~MyApp() = default;

MyApp* MyApp::instance() { return current().data(); }

void MyApp::build()
{
    Router::instance().attach(this);
    Router::instance().start();
}
