/*
 * Runs GetUserInfoServe::call against a local HTTPS platform double and checks what each reply
 * leaves behind in GlobalData and in the token store. A case stores a token if it needs one, sets
 * the double's answer, runs the fetch, then compares the profile, the overdue flag and the stored
 * token. These are shared by the whole process, so they are cleared before every case and every
 * data row.
 */
#include "MemoryPreferences.h"
#include "PlatformDouble.h"
#include "SuiteMain.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "services/core/ConstConfig.h"
#include "services/core/GetUserInfoServe.h"
#include "services/core/GlobalData.h"
#include "services/core/Settings.h"
#include "services/core/Storage.h"
#include "services/core/TlsTrust.h"
#include "services/core/TokenService.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
const QString ProfileSalt = QStringLiteral("salt-profile");

// Absent data and a value that is not a string both read as no token, so a comparison with nullopt
// doesn't tell them apart.
std::optional<QString> storedToken()
{
    const auto value = Storage::getData(TokenService::TokenKey);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

// Starts from the complete sample, so the reply stays readable and differs only in the two fields
// the cases look at.
Json profileNamed(const QString& name, bool overdue)
{
    Json profile = PlatformDouble::sampleUserProfile();
    profile["name"] = name.toStdString();
    profile["is_overdue"] = overdue;
    return profile;
}
} // namespace

// The profile fetch over HTTPS against the platform double, with the real
// token keeper behind it.
class TestGetUserInfoServe : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    // The host is given this object's address but is declared before it, and so would be destroyed
    // after it; cleanupTestCase therefore resets the host by hand.
    MemoryPreferences m_preferences;
    PlatformDouble m_platform { ProfileSalt };

    // The handler runs later, when the request arrives, so it holds its own copies of the reply
    // and status.
    void answer(const Json& reply, int status = 200)
    {
        m_platform.on("GET", GetUserInfoServe::Path,
            [reply, status](const RecordedRequest&) { return PlatformDouble::json(reply, status); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-get-user-info"));
    }

    void init()
    {
        GlobalData::resetForTest();
        runTask(TokenService::clearData());
        // The cases count requests from zero, so those of the previous case must be gone.
        m_platform.clearRecords();
    }

    void cleanupTestCase()
    {
        // The token is cleared while the host that carries the storage still exists.
        runTask(TokenService::clearData());
        m_host.reset();
    }

    void aFetchedProfileBecomesTheRunsProfile()
    {
        runTask(TokenService::setData(QStringLiteral("tok-session")));
        m_platform.serveUserProfile(profileNamed(QStringLiteral("阿青"), true));

        const std::optional<MyUserInfoData> profile = runTask(GetUserInfoServe::call(42));
        QVERIFY(profile);
        QCOMPARE(profile->name, QStringLiteral("阿青"));
        QCOMPARE(GlobalData::myUserInfo, profile);
        QVERIFY(GlobalData::isOverdue);

        const QList<RecordedRequest> sent = m_platform.acceptedTo(GetUserInfoServe::Path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        QCOMPARE(sent.first().query, (QList<QPair<QString, QString>> { { "user_id", "42" } }));
        // The token travels bare, with no scheme word such as Bearer before it.
        QCOMPARE(sent.first().header("Authorization"), QByteArray("tok-session"));
        QCOMPARE(storedToken(), std::optional<QString>(QStringLiteral("tok-session")));
    }

    void theRenewedTokenIsStored()
    {
        runTask(TokenService::setData(QStringLiteral("tok-session")));
        answer(PlatformDouble::envelope(0, profileNamed(QStringLiteral("小林"), false), {}, "tok-renewed"));
        QVERIFY(runTask(GetUserInfoServe::call(7)));
        // Polls, so a token written shortly after the call has returned still counts.
        QTRY_COMPARE(storedToken(), std::optional<QString>(QStringLiteral("tok-renewed")));
    }

    // The rows fall into two groups. A reply with status 200 and code 0 renews the token even if
    // its profile can't be used; a refusal, an HTTP error or a reply that is no envelope leaves
    // the old token in place.
    void failuresLeaveTheRunsProfile_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("tokenStored");
        const auto dump = [](const Json& j) { return QByteArray::fromStdString(j.dump()); };
        Json untitled = profileNamed(QStringLiteral("x"), false);
        // This chapter has an id and nothing else, which makes the whole profile unusable.
        untitled["chapters"] = Json::array({ Json { { "id", 3 } } });
        QTest::newRow("exdata not null") << dump(PlatformDouble::envelope(0, profileNamed("x", false), {}, "tok-new",
            "extra")) << 200 << true;
        QTest::newRow("chapter without title")
            << dump(PlatformDouble::envelope(0, untitled, {}, "tok-new")) << 200 << true;
        QTest::newRow("refused") << dump(PlatformDouble::envelope(1, profileNamed("x", false), "用户不存在", "tok-new"))
                                 << 200 << false;
        // The body alone would be a success; only the status 500 makes it fail.
        QTest::newRow("server error") << dump(PlatformDouble::envelope(0, profileNamed("x", false), {}, "tok-new"))
                                      << 500 << false;
        QTest::newRow("not an envelope") << QByteArray("[1,2]") << 200 << false;
    }
    void failuresLeaveTheRunsProfile()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(bool, tokenStored);
        runTask(TokenService::setData(QStringLiteral("tok-session")));
        // The earlier profile is overdue, while the profiles in the failing replies are not, so a
        // failed reply that was taken over even in part would show in the flag.
        m_platform.serveUserProfile(profileNamed(QStringLiteral("早先"), true));
        const std::optional<MyUserInfoData> earlier = runTask(GetUserInfoServe::call(42));
        QVERIFY(earlier);

        m_platform.on("GET", GetUserInfoServe::Path,
            [reply, status](const RecordedRequest&) { return SandboxResponse::json(reply, status); });
        QVERIFY(!runTask(GetUserInfoServe::call(42)));
        QCOMPARE(GlobalData::myUserInfo, earlier);
        QVERIFY(GlobalData::isOverdue);
        QCOMPARE(storedToken(),
            std::optional<QString>(tokenStored ? QStringLiteral("tok-new") : QStringLiteral("tok-session")));
    }

    void aReplyAfterSignOutDoesNotBringTheSessionBack()
    {
        runTask(TokenService::setData(QStringLiteral("tok-session")));
        m_platform.on("GET", GetUserInfoServe::Path, [](const RecordedRequest& r) {
            // The reply hands the request's own token back as the renewed one, so storing it would
            // undo the sign-out.
            SandboxResponse response = PlatformDouble::json(PlatformDouble::envelope(
                0, profileNamed(QStringLiteral("阿青"), false), {}, QString::fromUtf8(r.header("Authorization"))));
            response.delayMs = 2000; // long enough for the sign-out to land first, even on a loaded machine
            return response;
        });
        auto fetch = GetUserInfoServe::call(42);
        // Waits until the server has the request. Clearing the token sooner could let the fetch go
        // out without it, and the case would no longer test a late reply.
        QTRY_COMPARE(m_platform.acceptedTo(GetUserInfoServe::Path).size(), 1);
        runTask(TokenService::clearData());
        QVERIFY(!runTask(std::move(fetch)));
        QVERIFY(!GlobalData::myUserInfo);
        QCOMPARE(storedToken(), std::nullopt);
        QVERIFY(!runTask(TokenService::isUserLoggedIn()));
    }

    // Name and flag both change between the two replies, so a flag left over from the first fetch
    // would be noticed.
    void theLastFetchWins()
    {
        m_platform.serveUserProfile(profileNamed(QStringLiteral("第一"), true));
        QVERIFY(runTask(GetUserInfoServe::call(1)));
        m_platform.serveUserProfile(profileNamed(QStringLiteral("第二"), false));
        QVERIFY(runTask(GetUserInfoServe::call(1)));
        QCOMPARE(GlobalData::myUserInfo->name, QStringLiteral("第二"));
        QVERIFY(!GlobalData::isOverdue);
    }
};

KOLVANE_TEST_CLASS(TestGetUserInfoServe)
#include "tst_get_user_info_serve.moc"
