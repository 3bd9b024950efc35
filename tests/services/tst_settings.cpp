/*
 * Checks reading settings from text, file and environment, and which URLs TlsTrust accepts. The
 * parse rows go straight to Settings::parse, while the file test writes a real file in a temporary
 * configuration directory and reads it through the shared Settings instance. That instance has to
 * be reset before a changed file or variable can be relied on to show.
 */
#include "SuiteMain.h"
#include "services/core/Settings.h"
#include "services/core/TlsTrust.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSettings : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;

private Q_SLOTS:
    // Must come before the first use of the settings path: cleanup deletes that file, and this
    // keeps the deletion inside the temporary directory instead of the user's own configuration.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8()); }
    // Runs after each test function and each data row, so that no variable, file or loaded
    // instance reaches the next one.
    void cleanup()
    {
        qunsetenv("KOLVANE_SERVER_URL");
        QFile::remove(Settings::filePath());
        Settings::resetForTest();
    }

    void parsesPlainKeyValueLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "server_url=https://a.example/\n" << "server_url" << "https://a.example/";
        QTest::newRow("blanks trimmed") << "  salt =  abc  \n" << "salt" << "abc";
        // The line splits at its first equals sign: the key is config_key and the rest, a=b=c,
        // stays whole.
        QTest::newRow("value keeps =") << "config_key=a=b=c\n" << "config_key" << "a=b=c";
        QTest::newRow("later wins") << "salt=1\nsalt=2\n" << "salt" << "2";
        QTest::newRow("comment skipped") << "# salt=1\n" << "salt" << "";
        QTest::newRow("no equals skipped") << "salt\n" << "salt" << "";
        QTest::newRow("crlf") << "referer=r\r\n" << "referer" << "r";
    }
    void parsesPlainKeyValueLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(Settings::parse(text).value(key), value);
    }

    void readsTheFileAndTheEnvironmentWins()
    {
        QCOMPARE(Settings::filePath(), m_config.path() + "/kolvanedisk/settings.ini");
        QVERIFY(Settings::write(Settings::filePath(), {{"server_url", "https://file.example/"}, {"salt", "s"}}));
        Settings::resetForTest();
        QCOMPARE(Settings::instance().value(Settings::ServerUrl), QStringLiteral("https://file.example/"));
        QCOMPARE(Settings::instance().value(Settings::Salt), QStringLiteral("s"));

        qputenv("KOLVANE_SERVER_URL", "https://env.example/");
        Settings::resetForTest();
        QCOMPARE(Settings::instance().value(Settings::ServerUrl), QStringLiteral("https://env.example/"));
        // The variable overrides its own key alone. The salt still comes from the file, and
        // ChatUrl, set in neither place, counts as absent.
        QCOMPARE(Settings::instance().value(Settings::Salt), QStringLiteral("s"));
        QVERIFY(!Settings::instance().contains(Settings::ChatUrl));
    }

    void plainHttpOnlyOnLoopback_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("https") << "https://api.example.com/" << true;
        QTest::newRow("wss") << "wss://chat.example.com/" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/" << true;
        QTest::newRow("http localhost") << "http://localhost/" << true;
        QTest::newRow("http remote") << "http://api.example.com/" << false;
        // The loopback exception covers http, not other schemes.
        QTest::newRow("ftp") << "ftp://127.0.0.1/" << false;
        // Three slashes leave the host empty, so an accepted scheme is not enough by itself.
        QTest::newRow("no host") << "https:///x" << false;
    }
    void plainHttpOnlyOnLoopback()
    {
        QFETCH(QString, url);
        QFETCH(bool, acceptable);
        QCOMPARE(TlsTrust::isAcceptableUrl(QUrl(url)), acceptable);
    }
};

KOLVANE_GUILESS_TEST_CLASS(TestSettings)
#include "tst_settings.moc"
