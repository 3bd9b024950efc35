/*
 * Tests the services that keep a session: the token with its expiry, the user id, and the saved
 * configuration, phone number and profile. Values pass through Storage into the scripted
 * preferences or the credential store, and GlobalData mirrors the token and the user id, so many
 * checks look at both the stored value and the mirror. Time comes from Clock, which setNow fixes,
 * so a test can step past an expiry without waiting. Each test and data row starts at the same
 * moment and without a stored token.
 */
#include "MemoryPreferences.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "services/core/Clock.h"
#include "services/core/ConstantAppConfig.h"
#include "services/core/ConstantMyUserInfoManager.h"
#include "services/core/ConstantPhoneService.h"
#include "services/core/ConstantUserId.h"
#include "services/core/GlobalData.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"

#include <QTest>

using nlohmann::ordered_json;

namespace {
// Given without a time zone and therefore local time, like the expiry texts below, which name no
// zone either.
const QDateTime TokenNow = QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0));

// The clock calls the function after setNow has returned, so the time is captured by copy.
void setNow(const QDateTime& now)
{
    Clock::setForTest([now] { return now; });
}
} // namespace

// The session keepers over the preferences (scripted here) and the real
// credential store of the test session.
class TestTokenService : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;

private Q_SLOTS:
    void initTestCase()
    {
        m_host = std::make_unique<TestPluginHost>();
        m_host->replace(kolvane::channels::plugin::Preferences, &m_preferences);
    }

    void init()
    {
        setNow(TokenNow);
        GlobalData::resetForTest();
        Storage::resetForTest(QStringLiteral("kolvanedisk-tst-token-service"));
        runTask(Storage::init());
        // The token lies in the credential store, which outlives the process and which clearing
        // m_preferences does not reach. Storage must be initialised before it can be removed.
        runTask(TokenService::clearData());
        m_preferences.values.clear();
    }

    void cleanupTestCase()
    {
        runTask(TokenService::clearData());
        Clock::setForTest({});
        // m_preferences is declared after m_host and would be destroyed before it, so the host
        // that points to it is ended here.
        m_host.reset();
    }

    // Storing a token on 1 March at 10:00 sets the expiry to 15 March at 10:00. Token and expiry
    // go to different places: the token to the credential store, the expiry to the preferences.
    void storingRenewsTheExpiryFourteenDaysAhead()
    {
        runTask(TokenService::setData(QStringLiteral("tok-1")));
        QCOMPARE(GlobalData::token, std::optional<QString>(QStringLiteral("tok-1")));
        QCOMPARE(Storage::getData("MyToken"), std::optional<ordered_json>("tok-1"));
        QCOMPARE(Storage::getData("TokenExpiry"), std::optional<ordered_json>("2024-03-15T10:00:00.000"));
        QCOMPARE(TokenNow.secsTo(QDateTime::fromString("2024-03-15T10:00:00.000", Qt::ISODateWithMs)), 1209600);
        // The token is a protected key: it never reaches the preferences file.
        QVERIFY(!m_preferences.values.contains("MyToken"));
        // The preferences hold JSON text, so a stored string includes its quotation marks.
        QCOMPARE(m_preferences.values.value("TokenExpiry").toString(), QStringLiteral("\"2024-03-15T10:00:00.000\""));
        QCOMPARE(runTask(TokenService::getData()), QStringLiteral("tok-1"));
        QVERIFY(runTask(TokenService::isUserLoggedIn()));
    }

    // The session ends on reading: when the expiry is missing, unparsable or not later than now,
    // getData returns an empty string, and token, expiry and mirror are gone afterwards. With now
    // at 10:00:00.000, an expiry at that same moment has passed, while one a millisecond later
    // still holds.
    void anInvalidExpiryEndsTheSession_data()
    {
        QTest::addColumn<QString>("expiry"); // empty: none stored
        QTest::addColumn<bool>("valid");
        QTest::newRow("missing") << "" << false;
        QTest::newRow("unparsable") << "next tuesday" << false;
        QTest::newRow("past") << "2024-03-01T09:59:59.999" << false;
        QTest::newRow("exactly now") << "2024-03-01T10:00:00.000" << false;
        QTest::newRow("future") << "2024-03-01T10:00:00.001" << true;
        // Six decimals are accepted, though the service itself writes three.
        QTest::newRow("future, microseconds") << "2024-03-10T10:00:00.123456" << true;
    }
    void anInvalidExpiryEndsTheSession()
    {
        QFETCH(QString, expiry);
        QFETCH(bool, valid);
        // Written through Storage because TokenService::setData would add a valid expiry of its
        // own.
        runTask(Storage::setData("MyToken", "tok-2"));
        if (!expiry.isEmpty())
            runTask(Storage::setData("TokenExpiry", expiry.toStdString()));
        QCOMPARE(runTask(TokenService::getData()), valid ? QStringLiteral("tok-2") : QString());
        QCOMPARE(runTask(TokenService::isUserLoggedIn()), valid);
        QCOMPARE(Storage::getData("MyToken").has_value(), valid);
        QCOMPARE(Storage::getData("TokenExpiry").has_value(), valid);
        // init() emptied the mirror and TokenService::setData was not called, so a value found
        // here was put there by the reads above.
        QCOMPARE(GlobalData::token.has_value(), valid);
    }

    // An empty or absent token changes the mirror alone; the stored token and its expiry stay as
    // they were.
    void anEmptyOrMissingTokenStoresNothing_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("nothing") << std::optional<QString>();
    }
    void anEmptyOrMissingTokenStoresNothing()
    {
        QFETCH(std::optional<QString>, token);
        runTask(TokenService::setData(QStringLiteral("kept")));
        const auto expiry = Storage::getData("TokenExpiry");
        // One day on, a renewed expiry would be 16 March instead of 15 March, so the comparison
        // below would notice it.
        setNow(TokenNow.addDays(1));
        runTask(TokenService::setData(token));
        QCOMPARE(GlobalData::token, token);
        QCOMPARE(Storage::getData("MyToken"), std::optional<ordered_json>("kept"));
        QCOMPARE(Storage::getData("TokenExpiry"), expiry);
        // Reading goes by the stored token, not by the mirror, which was empty or unset just
        // before.
        QCOMPARE(runTask(TokenService::getData()), QStringLiteral("kept"));
    }

    // The first token would expire on 15 March. The second, stored on 11 March, moves that to 25
    // March, so 21 March still finds it and one second past 10:00 on 25 March does not.
    void theLastStoreCountsFourteenDays()
    {
        runTask(TokenService::setData(QStringLiteral("first")));
        setNow(TokenNow.addDays(10));
        runTask(TokenService::setData(QStringLiteral("second")));
        setNow(TokenNow.addDays(20));
        QCOMPARE(runTask(TokenService::getData()), QStringLiteral("second"));
        setNow(TokenNow.addDays(24).addSecs(1));
        QCOMPARE(runTask(TokenService::getData()), QString());
    }

    // renewData takes a token that came with a server reply and returns whether it was stored.
    // With no session in the store it writes nothing and leaves the mirror unset, so a reply
    // cannot sign anyone in.
    void aReplyTokenRenewsOnlyAStoredSession()
    {
        QVERIFY(!runTask(TokenService::renewData(QStringLiteral("from-a-reply"))));
        QCOMPARE(Storage::getData("MyToken"), std::nullopt);
        QVERIFY(!GlobalData::token);

        runTask(TokenService::setData(QStringLiteral("signed-in")));
        setNow(TokenNow.addDays(3));
        QVERIFY(runTask(TokenService::renewData(QStringLiteral("renewed"))));
        QCOMPARE(Storage::getData("MyToken"), std::optional<ordered_json>("renewed"));
        // Renewed on day 3, so the fourteen days run to day 17, not to day 14 as set at sign-in.
        QCOMPARE(Storage::getData("TokenExpiry"),
            std::optional<ordered_json>(TokenService::expiryText(TokenNow.addDays(17)).toStdString()));
    }

    void theUserIdIsStoredAndMirrored()
    {
        // A stale mirror: with no id stored, getData must return 0 and overwrite the 99 as well.
        GlobalData::userId = 99;
        QCOMPARE(runTask(ConstantUserId::getData()), qint64(0));
        QCOMPARE(GlobalData::userId, qint64(0));
        // As sign-in does: the token first, then the id beside it.
        QVERIFY(runTask(TokenService::setData(QStringLiteral("tok-4711"))));
        runTask(ConstantUserId::setData(4711));
        QCOMPARE(GlobalData::userId, qint64(4711));
        QCOMPARE(m_preferences.values.value("MyUserId").toString(), QStringLiteral("4711"));
        // Zeroed so that the 4711 expected next has to come from the store.
        GlobalData::userId = 0;
        QCOMPARE(runTask(ConstantUserId::getData()), qint64(4711));
        QCOMPARE(GlobalData::userId, qint64(4711));
        runTask(ConstantUserId::clearData());
        QCOMPARE(GlobalData::userId, qint64(0));
        QVERIFY(!m_preferences.values.contains("MyUserId"));
    }

    // With no stored token, setData keeps the new id 2002 in memory and also removes the 1001 left
    // in the preferences, so that an id does not stay on disk without its session.
    void withoutAStoredTokenTheIdIsKeptForTheRunOnly()
    {
        m_preferences.values.insert("MyUserId", "1001");
        runTask(ConstantUserId::setData(2002));
        QCOMPARE(GlobalData::userId, qint64(2002));
        QCOMPARE(runTask(ConstantUserId::getData()), qint64(2002));
        QVERIFY(!m_preferences.values.contains("MyUserId"));
    }

    // In each situation renewData must return false and leave the stored token and the mirror
    // untouched.
    void aReplyTokenIsIgnored_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("empty text") << "empty";
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("signed out since the request") << "signed out";
        QTest::newRow("signed out and in again since the request") << "signed in again";
        QTest::newRow("expired session") << "expired";
    }
    void aReplyTokenIsIgnored()
    {
        QFETCH(QString, situation);
        runTask(TokenService::setData(QStringLiteral("session")));
        // Taken when the request goes out and handed to renewData with the reply, which is refused
        // if a session has ended in between. In "signed in again" a token is stored, so its
        // presence is not enough; this number tells the new session from the one that sent the
        // request.
        const quint64 atRequest = TokenService::sessionEnds();
        std::optional<QString> reply = QStringLiteral("from-a-late-reply");
        if (situation == "empty")
            reply = QString();
        else if (situation == "nothing")
            reply.reset();
        else if (situation == "signed out")
            runTask(TokenService::clearData());
        else if (situation == "signed in again") {
            runTask(TokenService::clearData());
            runTask(TokenService::setData(QStringLiteral("next-session")));
        } else if (situation == "expired")
            setNow(TokenNow.addDays(15));
        // Recorded after the situation is set up, because signing out changes both values itself.
        // In "expired" the clock stands at 16 March, past the expiry on 15 March, but nothing has
        // read the token yet, so it is still stored and renewData must neither replace nor remove
        // it.
        const std::optional<ordered_json> tokenBefore = Storage::getData("MyToken");
        const std::optional<QString> mirrorBefore = GlobalData::token;

        QVERIFY(!runTask(TokenService::renewData(reply, atRequest)));
        QCOMPARE(Storage::getData("MyToken"), tokenBefore);
        QCOMPARE(GlobalData::token, mirrorBefore);
    }

    // The "12" is stored as a JSON string, not a number, so it is read as 0 and the mirror falls
    // from 5 to 0.
    void aUserIdOfAnotherKindCountsAsNobody()
    {
        runTask(Storage::setData("MyUserId", "12"));
        GlobalData::userId = 5;
        QCOMPARE(runTask(ConstantUserId::getData()), qint64(0));
        QCOMPARE(GlobalData::userId, qint64(0));
    }

    void theSavedConfigurationMustBeAnObject_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("present");
        QTest::newRow("object") << R"({"Encrypt":"s","TximAppId":1})" << true;
        QTest::newRow("list") << "[1,2]" << false;
        QTest::newRow("number") << "5" << false;
    }
    void theSavedConfigurationMustBeAnObject()
    {
        QFETCH(QString, stored);
        QFETCH(bool, present);
        // Lists and numbers are handed over as well; it is getData that gives nothing for what is
        // not an object.
        runTask(ConstantAppConfig::setData(ordered_json::parse(stored.toStdString())));
        // AppConfig is a protected key, so whatever its kind it must not appear in the
        // preferences.
        QVERIFY(!m_preferences.values.contains("AppConfig"));
        const auto config = runTask(ConstantAppConfig::getData());
        QCOMPARE(config.has_value(), present);
        if (present)
            QCOMPARE(QString::fromStdString(config->dump()), stored);
        // init() clears the token but not this key, so the row removes its own entry from the
        // credential store.
        QVERIFY(runTask(Storage::remove("AppConfig")));
    }

    void phoneAndProfileKeys()
    {
        QCOMPARE(runTask(ConstantPhoneService::getData()), std::optional<QString>());
        runTask(ConstantPhoneService::setData(QStringLiteral("13800000000")));
        // Stored as JSON text with its quotation marks, which getData takes off again.
        QCOMPARE(m_preferences.values.value("MyConstantPhone").toString(), QStringLiteral("\"13800000000\""));
        QCOMPARE(runTask(ConstantPhoneService::getData()), std::optional<QString>(QStringLiteral("13800000000")));

        m_preferences.values.insert("MyUserInfo", "{\"id\":1}");
        runTask(ConstantMyUserInfoManager::removeData());
        QVERIFY(!m_preferences.values.contains("MyUserInfo"));
    }
};

KOLVANE_TEST_CLASS(TestTokenService)
#include "tst_token_service.moc"
