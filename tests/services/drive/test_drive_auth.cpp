/*
 * Checks that a drive authorisation is renewed, kept, fallen back on and forgotten correctly, and
 * that the session loads and the cloud-space figures follow from it. A renewal reply carries two
 * things that are handled apart: a new session token, kept even when the rest cannot be read, and
 * the drive authorisation, which replaces the one in memory and the one in storage only when it
 * reads completely. Tests therefore look at the stored token, GlobalData and ConstantBaiduDiskAuth
 * separately. Before each test the stored state is removed, the endpoint handlers are installed
 * again and the recorded requests are dropped.
 */
#include "DriveAuthEndpoint.h"
#include "DriveDouble.h"
#include "MemoryPreferences.h"
#include "PlatformDouble.h"
#include "SuiteMain.h"
#include "TestDrive.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "services/cloudSpace/CreditManager.h"
#include "services/cloudSpace/GetMyCloudUsage.h"
#include "services/core/GlobalData.h"
#include "services/core/Logout.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "services/drive/BaiduDiskAuthService.h"
#include "services/drive/ConstantBaiduDiskAuth.h"
#include "services/drive/SessionLoads.h"
#include "services/transfer/ConstantTransferList.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
const qint64 User = 10001;

// A missing value and one that is not a string both come back as an empty string, so a comparison
// with a named token fails in either case.
QString storedSessionToken()
{
    const auto value = Storage::getData(TokenService::TokenKey);
    return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
}

// A complete record whose values appear in no reply used here. Seeding it makes "left unchanged"
// distinguishable from both "overwritten" and "cleared".
BaiduDiskAuthData earlierAuth()
{
    BaiduDiskAuthData auth;
    auth.accessToken = QStringLiteral("121.earlier-token");
    auth.refreshToken = QStringLiteral("122.earlier-refresh");
    auth.expireTime = 5;
    auth.expireMsg = QStringLiteral("earlier");
    return auth;
}
} // namespace

// Drive authorisation renewal, cloud-space usage and the shell's session
// loads, against the platform and drive doubles.
class TestDriveAuth : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    PlatformDouble m_platform { QStringLiteral("salt-drive-auth") };
    DriveDouble m_drive;

    // The handler keeps its own copy of the reply, because it is called after this method has
    // returned.
    void answerStatus(const Json& reply)
    {
        m_platform.on(
            "GET", BaiduDiskAuthService::Path, [reply](const RecordedRequest&) { return PlatformDouble::json(reply); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        QVERIFY2(useTestDrive(m_drive, &error), qPrintable(error));
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-drive-auth"));
    }

    void init()
    {
        GlobalData::resetForTest();
        SessionLoads::resetForTest();
        // Storage outlasts a single test, so the authorisation and transfer list left by the one
        // before are removed. The fallback test depends on starting with nothing stored.
        runTask(ConstantBaiduDiskAuth::removeData());
        runTask(Storage::remove(ConstantTransferList::Key));
        runTask(TokenService::setData(QStringLiteral("tok-session-old")));
        GlobalData::userId = User;
        // Installed again each time because several tests put their own answer on the
        // authorisation path.
        DriveAuthEndpoint::install(m_platform, m_drive);
        // Records are cleared last, so requests made during the setup cannot be taken for those of
        // the test.
        m_platform.clearRecords();
        m_drive.clearRecords();
    }

    void cleanupTestCase()
    {
        runTask(ConstantBaiduDiskAuth::removeData());
        runTask(TokenService::clearData());
        m_host.reset();
    }

    void renewalKeepsTheTokenAndTheAuthorisation()
    {
        // The reply carries a new session token beside a new drive authorisation, and the two have
        // to land in different places.
        Json reply = PlatformDouble::envelope(0,
            Json::parse(R"({"expire_status":true,"expire_time":1767000000,"expire_msg":"即将过期",
                "access_token":"121.fresh-token","refresh_token":"122.fresh-refresh"})"),
            {}, QStringLiteral("tok-session-new"));
        reply["time"] = 1;
        reply["message"] = "";
        answerStatus(reply);
        BaiduDiskAuthService service { HttpsClient() };
        const auto data = runTask(service.checkExpireStatus());
        QVERIFY(data);
        QCOMPARE(data->accessToken, QStringLiteral("121.fresh-token"));
        QCOMPARE(storedSessionToken(), QStringLiteral("tok-session-new"));
        QCOMPARE(GlobalData::baiduDiskAuthData.accessToken, QStringLiteral("121.fresh-token"));
        QVERIFY(GlobalData::baiduDiskAuthData.expireStatus);
        // Memory and storage must hold the same record after a renewal, or a later fallback to the
        // stored copy would bring back an outdated token.
        QCOMPARE(ConstantBaiduDiskAuth::getData(), GlobalData::baiduDiskAuthData);
        // The user is identified by the id in GlobalData, sent once as user_id. The value(0) form
        // gives an empty request when none was recorded, so the comparison fails without a crash.
        QCOMPARE(m_platform.acceptedTo(BaiduDiskAuthService::Path).value(0).queryValues("user_id"),
            QStringList { QString::number(User) });
        // Protected: never in the plain preferences.
        QVERIFY(!m_preferences.values.contains(ConstantBaiduDiskAuth::Key));
    }

    void anUnreadableReplyChangesNothingButTheSessionToken_data()
    {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("value");
        // Each row spoils one place in a reply that is otherwise valid. The pointer names the
        // place, and an empty value means the field is taken out instead of replaced.
        QTest::newRow("exdata not null") << "/exdata"
                                         << R"({"x":1})";
        QTest::newRow("token missing in data") << "/data/access_token"
                                               << "";
        QTest::newRow("expire time as text") << "/data/expire_time"
                                             << R"("soon")";
    }

    void anUnreadableReplyChangesNothingButTheSessionToken()
    {
        QFETCH(QString, pointer);
        QFETCH(QString, value);
        // Both copies are seeded, since a failed read must leave the one in memory and the one in
        // storage alone.
        runTask(ConstantBaiduDiskAuth::setData(earlierAuth()));
        GlobalData::baiduDiskAuthData = earlierAuth();
        Json reply = PlatformDouble::envelope(0,
            Json::parse(
                R"({"expire_status":false,"expire_time":1,"expire_msg":"m","access_token":"121.x","refresh_token":"122.x"})"),
            {}, QStringLiteral("tok-session-new"));
        reply["time"] = 1;
        reply["message"] = "";
        // For /data/access_token the parent is /data and the last part is access_token, so that
        // key is erased from the data object. Otherwise the parsed value takes the field's place,
        // as when the text "soon" replaces the number in expire_time.
        const Json::json_pointer at(pointer.toStdString());
        if (value.isEmpty())
            reply[at.parent_pointer()].erase(at.back());
        else
            reply[at] = Json::parse(value.toStdString());
        answerStatus(reply);
        BaiduDiskAuthService service { HttpsClient() };
        QVERIFY(!runTask(service.checkExpireStatus()));
        // The session token has moved on although the call returned nothing: it is kept apart from
        // the data, so an unreadable reply does not cost the user the new token.
        QCOMPARE(storedSessionToken(), QStringLiteral("tok-session-new"));
        QCOMPARE(GlobalData::baiduDiskAuthData, earlierAuth());
        QCOMPARE(ConstantBaiduDiskAuth::getData(), earlierAuth());
    }

    void sessionLoadsRenewThenReadTheLevelAndTheList()
    {
        const QString token = DriveAuthEndpoint::ensureAccount(m_drive, User);
        // Level 2 is set on the account the renewal will return, so finding it later shows that
        // the level was read with that account's token.
        m_drive.setVipType(token, 2);
        TransfersModel task;
        task.id = QStringLiteral("t1");
        task.modifyTime = 1;
        runTask(ConstantTransferList::setData({ task }));
        QList<TransfersModel> handed;
        SessionLoads::setFileList = [&handed](QList<TransfersModel> list) { handed = std::move(list); };

        SessionLoads::start();
        // The stored list is handed over by the time start returns, so it is compared at once. The
        // drive level and the cloud usage arrive later and are polled for.
        QCOMPARE(handed.size(), 1);
        QTRY_COMPARE(GlobalData::baiduDiskVipType, 2);
        QCOMPARE(GlobalData::baiduDiskAuthData.accessToken, token);
        // The very first drive request must carry the renewed token, which shows that the level is
        // read after the renewal and not alongside it.
        QCOMPARE(m_drive.accepted().value(0).queryValues("access_token"), QStringList { token });
        QTRY_COMPARE(m_platform.acceptedTo(GetMyCloudUsage::Path).size(), 1);
    }

    void aFailedRenewalFallsBackToTheStoredCopy()
    {
        // This refusal stays in force for both halves of the test; the only difference between
        // them is whether a stored copy exists.
        m_platform.reply("GET", BaiduDiskAuthService::Path, PlatformDouble::envelope(1, nullptr, "no"));
        // Nothing stored: the record stays empty and no level is read.
        runTask(SessionLoads::_initBaiduDisk());
        QCOMPARE(GlobalData::baiduDiskAuthData, BaiduDiskAuthData());
        QVERIFY(m_drive.accepted().isEmpty());

        // A separate account with level 1 gives the stored record a token the drive double
        // accepts. The token in earlierAuth belongs to no account made here.
        const QString token = DriveAuthEndpoint::ensureAccount(m_drive, 424242, 1);
        BaiduDiskAuthData stored = earlierAuth();
        stored.accessToken = token;
        runTask(ConstantBaiduDiskAuth::setData(stored));
        runTask(SessionLoads::_initBaiduDisk());
        QCOMPARE(GlobalData::baiduDiskAuthData, stored);
        // The level is read with the stored token too, so a failed renewal does not stop the drive
        // from being used.
        QCOMPARE(GlobalData::baiduDiskVipType, 1);
    }

    void signOutForgetsTheDriveAuthorisation()
    {
        runTask(ConstantBaiduDiskAuth::setData(earlierAuth()));
        GlobalData::baiduDiskAuthData = earlierAuth();
        runTask(Logout::call());
        QVERIFY(!ConstantBaiduDiskAuth::getData());
        // The raw key is looked up as well as the typed getter, because a getter could report
        // nothing while an unreadable value was still stored.
        QVERIFY(!Storage::getData(ConstantBaiduDiskAuth::Key));
        QCOMPARE(GlobalData::baiduDiskAuthData, BaiduDiskAuthData());
    }

    void cloudSpaceIsCountedAndAnUnreadableReplyIsNothing()
    {
        const QString token = DriveAuthEndpoint::ensureAccount(m_drive, User);
        // The file's 1000 bytes set a lower bound for the total. The check allows more, since the
        // total may count other things too.
        QVERIFY(m_drive.putFile(token, "/apps/Ostrela/7_a/原图/未处理原图/a.jpg", QByteArray(1000, 'a')));
        const auto usage = runTask(CreditManager::getUserCloudSpace());
        QVERIFY(usage);
        QVERIFY(usage->totalSpaceSize >= 1000);

        // This reply reports success, yet its data does not read as a usage record, so the result
        // has to be empty instead of a record filled with zeros.
        Json reply = PlatformDouble::envelope(0,
            Json::parse(R"({"contentFileSize":0,"orderFileSize":0,"spaceDetail":[],"monthCloudExpense":0})"), {},
            QStringLiteral("tok-after-space"));
        reply["time"] = 1;
        reply["message"] = "";
        m_platform.reply("GET", GetMyCloudUsage::Path, reply);
        QVERIFY(!runTask(GetMyCloudUsage::call()));
        // The token was kept before the data failed to read.
        QCOMPARE(storedSessionToken(), QStringLiteral("tok-after-space"));
    }
};

KOLVANE_TEST_CLASS(TestDriveAuth)
#include "test_drive_auth.moc"
