/*
 * Checks how the root view dresses the whole application. Building a MyApp sets the application's
 * palette, font and style sheet from its theme, and destroying it takes them away again, so the
 * tests keep it on the stack and compare live widgets or grabbed pixels with the theme's own
 * colours. Separate tests cover how a settings portal's answer becomes a colour scheme. The router
 * is shared between tests and is therefore reset before each one.
 */
#include "ScreenColours.h"
#include "SuiteMain.h"
#include "chat/state/DefaultThemeData.h"
#include "main/AppTheme.h"
#include "main/MyApp.h"
#include "pages/navigation/NavigationPage.h"
#include "router/Router.h"
#include "services/core/SystemAppearance.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Samples the middle of the width but only 2 pixels below the top edge, so a centred caption does
// not get in the way: for a 160 by 40 button that is the point (80, 2).
QColor centreColour(QWidget* widget)
{
    const QImage shot = widget->grab().toImage();
    return shot.pixelColor(shot.width() / 2, 2);
}

// Allows a difference of up to 6 in each of red, green and blue: 200 against 206 passes, 200
// against 207 does not. Alpha is ignored.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
}
} // namespace

class TestAppTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and each data row.
    void init() { router().resetForTest(); }

    void theRootViewsThemeIsTheApplications()
    {
        // Taken before the root view exists; the inner block then destroys the view, so the checks
        // after it see what is left behind.
        const QPalette before = QApplication::palette();
        {
            MyApp root;
            const AppTheme& theme = root.theme();
            QCOMPARE(theme.roles(),
                AppTheme::forAppearance(AppTheme::Appearance::Light, root.defaultThemeData().theme()).roles());
            QCOMPARE(QApplication::palette().color(QPalette::Window), theme.windowColor());
            QCOMPARE(QApplication::palette().color(QPalette::Highlight), theme.accentColor());
            QCOMPARE(qApp->styleSheet(), theme.styleSheet());
        }
        // The theme lives with the root view.
        QCOMPARE(QApplication::palette().color(QPalette::Window), before.color(QPalette::Window));
        // This expects that no style sheet was set on the application before the test.
        QCOMPARE(qApp->styleSheet(), QString());
    }

    void theAppearanceChoosesTheFontAndTheNavigationGround()
    {
        MyApp root(nullptr, AppTheme::Appearance::Dark);
        QCOMPARE(root.theme().appearance(), AppTheme::Appearance::Dark);
        QCOMPARE(QApplication::font().families().value(0), QStringLiteral("Roboto"));
        QVERIFY(root.theme().hasTransparentNavigation());
        // The light theme is asked for while the dark one is in force, so themeFor must answer for
        // its argument and not for the current appearance.
        QVERIFY(!root.themeFor(AppTheme::Appearance::Light).hasTransparentNavigation());
        root.setAppearance(AppTheme::Appearance::Light);
        QVERIFY(QApplication::font().families().value(0) != QStringLiteral("Roboto"));
        // Both are dark themes.
        for (const auto appearance : { AppTheme::Appearance::Light, AppTheme::Appearance::Dark })
            QVERIFY(root.themeFor(appearance).windowColor().lightness() < 60);
    }

    void portalAnswers_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("scheme");
        QTest::newRow("dark") << QVariant(uint(1)) << int(SystemAppearance::Scheme::Dark);
        QTest::newRow("light") << QVariant(uint(2)) << int(SystemAppearance::Scheme::Light);
        QTest::newRow("no preference") << QVariant(uint(0)) << int(SystemAppearance::Scheme::NoPreference);
        QTest::newRow("unknown number") << QVariant(uint(9)) << int(SystemAppearance::Scheme::NoPreference);
        // A string "1" would convert to the number 1, so the value's type has to be looked at as
        // well; otherwise this row would come out as Dark.
        QTest::newRow("text") << QVariant(QStringLiteral("1")) << int(SystemAppearance::Scheme::NoPreference);
        QTest::newRow("nothing") << QVariant() << int(SystemAppearance::Scheme::NoPreference);
    }
    void portalAnswers()
    {
        QFETCH(QVariant, value);
        QFETCH(int, scheme);
        QCOMPARE(int(SystemAppearance::fromPortalValue(value)), scheme);
    }

    void withoutAPortalTheAppearanceIsLight()
    {
        // The test session bus has no settings portal.
        QCOMPARE(QCoro::waitFor(SystemAppearance::read()), SystemAppearance::Scheme::NoPreference);
    }

    void kindsAreDrawnByTheApplicationStyleSheet_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("role");
        // The role number selects the expected theme colour: 0 accent, 1 danger, and anything else
        // surface.
        QTest::newRow("primary") << "primary" << 0;
        QTest::newRow("danger") << "danger" << 1;
        QTest::newRow("card") << "card" << 2;
    }
    void kindsAreDrawnByTheApplicationStyleSheet()
    {
        QFETCH(QString, kind);
        QFETCH(int, role);
        MyApp root;
        root.resize(400, 300);
        QWidget* widget = nullptr;
        if (kind == QStringLiteral("card")) {
            widget = new QWidget(&root);
            // Lets a bare QWidget paint the background that the style sheet gives it.
            widget->setAttribute(Qt::WA_StyledBackground);
        } else {
            widget = new QPushButton(QStringLiteral("确认"), &root);
        }
        // Set before the window is shown, because property selectors are evaluated when a widget
        // is polished; a later change would not restyle it by itself.
        widget->setProperty("kind", kind);
        widget->setGeometry(20, 20, 160, 40);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        const AppTheme& theme = root.theme();
        const QColor expected = role == 0 ? theme.accentColor()
            : role == 1                   ? theme.dangerColor()
                                          : theme.surfaceColor();
        const QColor seen = centreColour(widget);
        QVERIFY2(near(seen, expected), qPrintable(seen.name() + " vs " + expected.name()));
    }

    void linksAndWeakTextTakeTheirRoles()
    {
        MyApp root;
        auto* link = new QLabel(QStringLiteral("密码登录"), &root);
        link->setProperty("kind", "link");
        auto* weak = new QLabel(QStringLiteral("3 张"), &root);
        weak->setProperty("kind", "weak");
        root.show();
        // Polishing is what carries the style sheet's colours into the palette; forcing it here
        // avoids depending on when the show events are handled.
        link->ensurePolished();
        weak->ensurePolished();
        QCOMPARE(link->palette().color(QPalette::WindowText), root.theme().accentColor());
        QCOMPARE(weak->palette().color(QPalette::WindowText), root.theme().weakTextColor());
    }

    void theGearMenuFollowsTheDarkThemeWithRowsOf44()
    {
        MyApp root;
        root.resize(1000, 600);
        auto* shell = new NavigationPage(new QWidget, &root);
        shell->setGeometry(root.rect());
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QMenu* menu = shell->menu();
        menu->popup(root.mapToGlobal(QPoint(200, 400)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // The height is required of every action, separators included.
        for (QAction* action : menu->actions())
            QCOMPARE(menu->actionGeometry(action).height(), 44);
        const QImage shot = menu->grab().toImage();
        // The sample lies 3 pixels in from the right edge, level with the first entry, where the
        // menu's ground is expected rather than text.
        const QColor ground
            = shot.pixelColor(shot.width() - 3, menu->actionGeometry(menu->actions().at(0)).center().y());
        QVERIFY2(ground.lightness() < 80, qPrintable(ground.name()));
        QVERIFY(ScreenColours::textContrast(shot, menu->actionGeometry(menu->actions().at(1))) >= 4.5);
        menu->hide();
    }
};

KOLVANE_TEST_CLASS(TestAppTheme)
#include "test_app_theme.moc"
