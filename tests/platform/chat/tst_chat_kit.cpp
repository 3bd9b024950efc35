/*
 * Checks the chat kit's translation, form factor, themes, service locator and core. These are
 * singletons that keep state such as the language table, the chosen layout or the theme, so they
 * are reset after each test. Most tests talk to one singleton directly. The sign-in test joins
 * several layers: it installs an in-process SDK in ChatClientManager, then drives it through
 * ChatKitCore and collects the error reports.
 */
#include "SuiteMain.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatSignature.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/InProcessChatSdk.h"
#include "platform/chat/kit/ChatFormFactor.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatServiceLocator.h"
#include "platform/chat/kit/ChatThemeModel.h"
#include "platform/chat/kit/ChatTranslation.h"

#include "TestTasks.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace kolvane::chat;

class TestChatKit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each data row as well, and after failures, so no test inherits a language, theme
    // or installed client from the one before.
    void cleanup()
    {
        ChatKitCore::resetForTest();
        ChatClientManager::resetForTest();
        ChatFormFactor::resetForTest();
        ChatTranslation::resetForTest();
        ChatThemeModel::resetForTest();
        ChatServiceLocator::resetForTest();
    }

    void translationFillsPlaceholders_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<ChatTranslation::Options>("options");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "即时通信 SDK初始化失败" << ChatTranslation::Options {} << "即时通信 SDK初始化失败";
        QTest::newRow("option1") << "{{option1}}撤回了一条消息" << ChatTranslation::Options { { "option1", "您" } }
                                 << "您撤回了一条消息";
        QTest::newRow("option2") << "{{option2}} 分钟前" << ChatTranslation::Options { { "option2", "5" } } << "5 分钟前";
        // The value itself looks like a placeholder and must come out as it is. Filling is a
        // single pass; going over the result again would find the same placeholder each time.
        QTest::newRow("value is not refilled")
            << "[语音通话]：{{option1}}" << ChatTranslation::Options { { "option1", "{{option1}}" } }
            << "[语音通话]：{{option1}}";
        // option1 has no value here and stays visible in the text, while the unused option3 is
        // ignored.
        QTest::newRow("unnamed kept") << "发送给{{option1}}" << ChatTranslation::Options { { "option3", "x" } }
                                      << "发送给{{option1}}";
    }
    void translationFillsPlaceholders()
    {
        QFETCH(QString, key);
        QFETCH(ChatTranslation::Options, options);
        QFETCH(QString, text);
        QCOMPARE(ChatTranslation::tr(key, options), text);
    }

    void translationUsesTheLanguageTable()
    {
        // The key is translated first and filled afterwards: the table gives "{{option1}} join
        // requests", and option1 = 3 makes "3 join requests".
        ChatTranslation::instance().setLanguage("en", { { "{{option1}} 条入群请求", "{{option1}} join requests" } });
        QCOMPARE(ChatTranslation::tr("{{option1}} 条入群请求", { { "option1", "3" } }), QStringLiteral("3 join requests"));
        // A key missing from the table is returned as its own text.
        QCOMPARE(ChatTranslation::tr("去处理"), QStringLiteral("去处理"));
    }

    void formFactorRule_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("signed-in window") << QSize(1000, 600) << true;
        // Above 900 the width alone decides, so even this tall window counts as desktop.
        QTest::newRow("wider than 900") << QSize(901, 2000) << true;
        QTest::newRow("900 square") << QSize(900, 900) << false;
        // Up to 900 the shape decides: 800 / 700 is about 1.14, more than 1.1, so this is desktop.
        QTest::newRow("landscape below 900") << QSize(800, 700) << true;
        // 770 is exactly 1.1 times 700, and the ratio has to be exceeded, not just met.
        QTest::newRow("just 1.1 times") << QSize(770, 700) << false;
        QTest::newRow("portrait") << QSize(400, 800) << false;
    }
    void formFactorRule()
    {
        QFETCH(QSize, size);
        QFETCH(bool, desktop);
        QCOMPARE(ChatFormFactor::isDesktopSize(size), desktop);
    }

    // The first isDesktop() call fixes the answer, so a later resize does not switch the layout.
    // Only after a reset is the window measured again, and the size source must then be set anew.
    void formFactorIsDecidedOnce()
    {
        QSize window(1000, 600);
        auto& formFactor = ChatFormFactor::instance();
        formFactor.setWindowSizeSource([&] { return window; });
        QVERIFY(formFactor.isDesktop());
        window = QSize(400, 800);
        QVERIFY(formFactor.isDesktop());
        ChatFormFactor::resetForTest();
        ChatFormFactor::instance().setWindowSizeSource([&] { return window; });
        QVERIFY(!ChatFormFactor::instance().isDesktop());
    }

    void themes()
    {
        const auto dark = ChatTheme::builtInDarkTheme();
        QCOMPARE(dark.primaryColor, QColor::fromRgba(0xFF00449E));
        QCOMPARE(dark.lightPrimaryColor, QColor::fromRgba(0xFF3371CD));
        QCOMPARE(dark.inputFillColor, QColor::fromRgba(0xFFEDEDED));
        QCOMPARE(dark.onlineColor, QColor::fromRgba(0xFF4CAF50));
        QCOMPARE(dark.offlineColor, QColor::fromRgba(0xFF9E9E9E));

        auto& model = ChatThemeModel::instance();
        // Made before the first switch so that it counts both: 1 after the dark theme, 2 after the
        // app's theme.
        QSignalSpy changed(&model, &ChatThemeModel::changed);
        model.selectBuiltInDarkTheme();
        QCOMPARE(model.theme(), dark);
        QCOMPARE(changed.size(), 1);

        // The app's colours laid over the kit's default; what it leaves unset keeps the default.
        ChatTheme app;
        app.chatBgColor = QColor::fromRgba(0xFF202020);
        app.jumpTongueBgColor = QColor::fromRgba(0xFFF44336);
        ChatKitCore::instance().setTheme(app);
        QCOMPARE(changed.size(), 2);
        const auto& current = ChatKitCore::instance().theme();
        QCOMPARE(current.chatBgColor, QColor::fromRgba(0xFF202020));
        QCOMPARE(current.jumpTongueBgColor, QColor::fromRgba(0xFFF44336));
        // The dark theme was active just before, yet the unset colour comes from the default
        // theme: setTheme starts from the default and not from the current theme.
        QCOMPARE(current.primaryColor, ChatTheme::defaultTheme().primaryColor);
        QCOMPARE(current.badgeColor, QColor::fromRgba(0xFFFF584C));
    }

    void serviceLocator()
    {
        struct Controller {
            int id;
        };
        auto& locator = ChatServiceLocator::instance();
        QVERIFY(!locator.get<Controller>());
        locator.registerSingleton(std::make_shared<Controller>(Controller { 1 }));
        QCOMPARE(locator.get<Controller>()->id, 1);
        // Registering the same type again replaces the earlier object and is not refused.
        locator.registerSingleton(std::make_shared<Controller>(Controller { 2 }));
        QCOMPARE(locator.get<Controller>()->id, 2);
        QVERIFY(!locator.isRegistered<ChatTheme>());
    }

    void kitInitialisationAndSignIn()
    {
        ChatEngine engine;
        engine.setSignatureKey("k");
        // The installed client refers to the engine: drop it before the engine goes.
        const auto uninstall = qScopeGuard([] { ChatClientManager::resetForTest(); });
        auto owned = std::make_unique<InProcessChatSdk>(engine);
        // Taken before ownership moves to the manager, so that the test can still inject failures
        // into the installed SDK.
        auto* sdk = owned.get();
        ChatClientManager::instance().install(std::move(owned));

        QList<ChatErrorReport> reports;
        auto onError = [&](const ChatErrorReport& r) { reports << r; };
        ChatSdkListener listener;
        auto& kit = ChatKitCore::instance();

        sdk->injectFailure("initSdk", ChatInjectedFailure { ChatCode::Failed, "no", false });
        // A failed init leaves the kit uninitialised but does not block it: the same call succeeds
        // once the failure is cleared.
        QVERIFY(!runTask(kit.init(1400000001, &listener, onError)));
        QVERIFY(!kit.isInitialised());
        sdk->clearFailures();
        QVERIFY(runTask(kit.init(1400000001, &listener, onError)));
        QVERIFY(kit.isInitialised());

        const auto refused = runTask(kit.login("txim42", {}));
        QCOMPARE(refused.code, ChatCode::SignatureInvalid);
        // The refused login is both returned to the caller and passed to onError. A count of 1
        // also shows that the failed init above added no report.
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].kind, ChatErrorKind::InterfaceError);
        QCOMPARE(reports[0].code, ChatCode::SignatureInvalid);
        QCOMPARE(reports[0].errorText, std::optional(refused.desc));

        // This engine has no clock set by the test, so the expiry is worked out from its own
        // nowMs(). txim42 was not added with addUser either; a valid signature is enough to log
        // in.
        QVERIFY(runTask(kit.login("txim42", ChatSignature::make("k", "txim42", engine.nowMs() / 1000 + 60))).ok());
        QCOMPARE(runTask(kit.sdk().getLoginUser()).data, QStringLiteral("txim42"));

        kit.reportInformation("无法定位到原消息");
        // Information uses the same callback as errors. The kind tells them apart, and the text
        // arrives in infoRecommendText.
        QCOMPARE(reports.last().kind, ChatErrorKind::Information);
        QCOMPARE(reports.last().infoRecommendText, std::optional<QString>("无法定位到原消息"));
    }
};

KOLVANE_TEST_CLASS(TestChatKit)
#include "tst_chat_kit.moc"
