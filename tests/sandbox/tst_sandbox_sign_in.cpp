/*
 * Runs the sandbox program as a separate process and uses it through the client's own classes,
 * with nothing known in advance but what it prints. initTestCase() starts it, waits for its ready
 * line and takes the accounts and the chat address from the output; the tests then sign in, fetch
 * demo data and join the chat service with them. Settings, certificate trust and storage are set
 * up once and shared. A token stored by one test stays until cleanupTestCase() clears it.
 */
#include "MemoryPreferences.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "Waits.h"
#include "platform/chat/net/NetworkChatSdk.h"
#include "services/core/ConstConfig.h"
#include "services/core/HttpsClient.h"
#include "services/core/Settings.h"
#include "services/core/Storage.h"
#include "services/core/TlsTrust.h"
#include "services/core/TokenService.h"

#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using nlohmann::ordered_json;

namespace {
// The key is "code" or "password", so one helper builds the body for both ways of signing in, for
// example { "phone": ..., "code": ... }.
ordered_json signInBody(const QString& phone, const char* key, const QString& secret)
{
    ordered_json body = ordered_json::object();
    body["phone"] = phone.toStdString();
    body[key] = secret.toStdString();
    return body;
}
} // namespace

// The local sandbox program, as a newcomer runs it: it prints a test account
// that signs in both ways.
class TestSandboxSignIn : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    // Declared after m_home, so it is destroyed first and the directory outlives the process
    // object that works in it.
    QProcess m_sandbox;
    // This and the next three fields are filled from the program's output; they are not fixed
    // values that a test may assume.
    QString m_code;
    QString m_password;
    QString m_secondPhone;
    QString m_secondPassword;
    // m_host gets a pointer to this, so it is declared first and destroyed last.
    MemoryPreferences m_preferences;
    std::unique_ptr<TestPluginHost> m_host;
    // Known only once the program runs, because its chat port is chosen at start.
    QUrl m_chatUrl;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set before the start, because the child process inherits the environment. This process
        // sees the same directories, which keeps the user's real configuration and data out of the
        // test.
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        // Error output goes into the same text, so a failed start shows its reason in the messages
        // below.
        m_sandbox.setProcessChannelMode(QProcess::MergedChannels);
        m_sandbox.start(qEnvironmentVariable("KOLVANE_BIN_DIR") + "/kolvane-sandbox",
            { "--port", "0", "--chat-port", "0", "--drive-port", "0" });
        QVERIFY(m_sandbox.waitForStarted());
        QString printed;
        // The whole line: "ready" alone is also in an error such as "address already in use".
        static const QRegularExpression ready(
            QStringLiteral("^kolvane-sandbox: ready$"), QRegularExpression::MultilineOption);
        // The sandbox draws its demo pictures before it is ready: room for a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT((printed += QString::fromUtf8(m_sandbox.readAll())).contains(ready)
                || m_sandbox.state() == QProcess::NotRunning,
            waits::ms(60000));
        // The wait also ends when the process stops, and it may have written more between the last
        // read and its exit. Collecting the rest puts its final words into the failure message.
        printed += QString::fromUtf8(m_sandbox.readAll());
        QVERIFY2(printed.contains(ready), qPrintable(printed));
        // The printed line offers one code and one password for any 11-digit phone, so the tests
        // may pick a number of their own. The second account is different: its phone is printed as
        // well.
        const QRegularExpressionMatch account
            = QRegularExpression("any 11-digit phone and code (\\S+) or password (\\S+)").match(printed);
        QVERIFY2(account.hasMatch(), qPrintable(printed));
        m_code = account.captured(1);
        m_password = account.captured(2);
        const QRegularExpressionMatch second
            = QRegularExpression("second account: phone (\\d{11}) with password (\\S+)").match(printed);
        QVERIFY2(second.hasMatch(), qPrintable(printed));
        m_secondPhone = second.captured(1);
        m_secondPassword = second.captured(2);
        const QRegularExpressionMatch chat = QRegularExpression("chat service (wss://\\S+)").match(printed);
        QVERIFY2(chat.hasMatch(), qPrintable(printed));
        m_chatUrl = QUrl(chat.captured(1));

        // Starts from empty settings and loads the starting values, so nothing set earlier in the
        // process decides which server the client talks to.
        Settings::resetForTest();
        ConstConfig::loadStartingValues();
        QString error;
        QVERIFY2(TlsTrust::install(&error), qPrintable(error));
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-sandbox-sign-in"));
    }

    // The token is cleared while the storage host still stands, then the host goes, and the
    // program is stopped last. Waiting for its end keeps QProcess from being destroyed with a
    // running child.
    void cleanupTestCase()
    {
        runTask(TokenService::clearData());
        m_host.reset();
        m_sandbox.terminate();
        m_sandbox.waitForFinished();
    }

    // The two ways differ in the path and in the name of the body field; the test picks the
    // matching secret by that name.
    void thePrintedAccountSignsInBothWays_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::newRow("code") << "/mobileapp/user/pass/post_verify_code"
                              << "code";
        QTest::newRow("password") << "/mobileapp/user/pass/post_login_password"
                                  << "password";
    }
    void thePrintedAccountSignsInBothWays()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        const QString secret = key == "code" ? m_code : m_password;
        HttpsClient client;
        // Asks for a code as the sign-in page would, in both rows, although the code used below is
        // the printed one.
        const auto codeSent = runTask(
            client.post("/mobileapp/user/pass/post_login_code", ordered_json::object({ { "phone", "13912345678" } })));
        QVERIFY(codeSent && (*codeSent)["code"] == 0 && (*codeSent)["data"] == 0);

        const auto reply = runTask(client.post(path, signInBody("13912345678", key.toUtf8().constData(), secret)));
        QVERIFY(reply.has_value());
        QVERIFY((*reply)["code"] == 0);
        // data carries the user's id and exdata the session string; everyGroupMemberHasAName()
        // uses both, the second as its Authorization header.
        QVERIFY((*reply)["data"].is_number_integer() && (*reply)["data"].get<qint64>() > 0);
        QVERIFY((*reply)["exdata"].is_string() && !(*reply)["exdata"].get<std::string>().empty());

        // A wrong secret is still answered: the reply must exist and carry a code other than 0, so
        // a broken connection does not pass for a refusal.
        const auto refused = runTask(client.post(path, signInBody("13912345678", key.toUtf8().constData(), "wrong")));
        QVERIFY(refused && (*refused)["code"] != 0);
    }

    // Switching accounts can be tried: the second printed account is a user
    // of its own, with a password of its own.
    void theSecondAccountIsAnotherUser()
    {
        const QString path = QStringLiteral("/mobileapp/user/pass/post_login_password");
        HttpsClient client;
        const auto first = runTask(client.post(path, signInBody("13912345678", "password", m_password)));
        const auto second = runTask(client.post(path, signInBody(m_secondPhone, "password", m_secondPassword)));
        QVERIFY(first && (*first)["code"] == 0);
        QVERIFY(second && (*second)["code"] == 0);
        QVERIFY((*second)["data"].is_number_integer() && (*second)["data"].get<qint64>() > 0);
        QVERIFY((*second)["data"] != (*first)["data"]);
        // The first account's password with the second phone must fail, which shows that the
        // printed password does not open every account.
        const auto refused = runTask(client.post(path, signInBody(m_secondPhone, "password", m_password)));
        QVERIFY(refused && (*refused)["code"] != 0);
    }

    // The demo world shows every path: a seller whose watermark can be drawn
    // (asked for by a buyer too), the file page's record outside any order, and
    // certificates that outlast more than a few days of a moving clock.
    void theDemoWorldServesEveryPath()
    {
        HttpsClient client;
        const auto buyer = runTask(client.post(QStringLiteral("/mobileapp/user/pass/post_login_password"),
            signInBody(m_secondPhone, "password", m_secondPassword)));
        QVERIFY(buyer && (*buyer)["code"] == 0 && (*buyer)["token"].is_string());
        // From here on the client acts as the buyer, so the seller's profile below is requested by
        // somebody else.
        QVERIFY(runTask(TokenService::setData(QString::fromStdString((*buyer)["token"].get<std::string>()))));

        const auto seller = runTask(client.get(QStringLiteral("/mobileapp/user/user_info/get_my_user_info"),
            ordered_json::object({ { "user_id", 10001 } })));
        QVERIFY(seller && (*seller)["code"] == 0);
        // A missing watermark_url becomes an empty string and fails the https check with a
        // readable message instead of throwing.
        const QString watermark = QString::fromStdString((*seller)["data"].value("watermark_url", std::string()));
        QVERIFY2(watermark.startsWith(QStringLiteral("https://")), qPrintable(watermark));
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> picture(network.get(QNetworkRequest(QUrl(watermark))));
        QSignalSpy finished(picture.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(picture->error(), QNetworkReply::NoError);
        // A successful download is not enough: the bytes must decode as an image.
        QVERIFY(!QImage::fromData(picture->readAll()).isNull());
        // The buyer's own profile is still the buyer's.
        const auto own = runTask(client.get(QStringLiteral("/mobileapp/user/user_info/get_my_user_info"),
            ordered_json::object({ { "user_id", 10002 } })));
        // Asking for user 10001 and then for 10002 in one session must give two different
        // profiles, so the server goes by the user_id and not just by the session.
        QVERIFY(own && (*own)["data"].value("name", std::string()) == "沙盒买家");

        ordered_json record = ordered_json::object();
        // Order 0 stands for a picture outside any order and is accepted. The same record with an
        // order number that does not exist is refused further down, so 0 is a case of its own and
        // not a sign that numbers go unchecked.
        record["order_id"] = 0;
        record["url"] = "/apps/Ostrela/file.jpg";
        record["name"] = "file.jpg";
        const auto recorded
            = runTask(client.post(QStringLiteral("/mobileapp/order/order_upload/post_one_original_pic"), record));
        QVERIFY(recorded && (*recorded)["code"] == 0);
        record["order_id"] = 987654321;
        const auto unknown
            = runTask(client.post(QStringLiteral("/mobileapp/order/order_upload/post_one_original_pic"), record));
        QVERIFY(unknown && (*unknown)["code"] != 0);

        // The program writes this file below XDG_DATA_HOME, which initTestCase() pointed into
        // m_home.
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(
            m_home.filePath(QStringLiteral("data/kolvane-sandbox/sandbox-ca.pem")), QSsl::Pem);
        QCOMPARE(certificates.size(), 4);
        for (const QSslCertificate& certificate : certificates)
            QVERIFY(certificate.expiryDate() > QDateTime::currentDateTimeUtc().addDays(300));
    }

    // Signed in to the chat service as the printed account, over the wire, with
    // the signature the platform hands out: every member of every group, the
    // order groups with the second account in them, goes by a name, the two
    // accounts by their profiles' names.
    void everyGroupMemberHasAName()
    {
        // The temporary client lasts until the end of the full expression, and runTask() finishes
        // the request within it.
        const auto signedIn = runTask(HttpsClient().post(
            "/mobileapp/user/pass/post_login_password", signInBody("13912345678", "password", m_password)));
        QVERIFY(signedIn && (*signedIn)["code"] == 0);
        // The chat user name is "txim" followed by the platform's user id, so id 10001 signs in as
        // txim10001.
        const QString me = QStringLiteral("txim%1").arg((*signedIn)["data"].get<qint64>());
        QCOMPARE(me, QStringLiteral("txim10001"));
        // The platform hands the signature out inside the session, as to the client.
        const HttpsClient signing;
        QNetworkRequest request(QUrl(HttpsClient::joinUrl(Settings::instance().value(Settings::ServerUrl),
            QStringLiteral("/mobileapp/common/usersig/get_user_sig?user_id=") + me)));
        for (const auto& [name, value] : HttpsClient::sharedHeaders())
            request.setRawHeader(name, value);
        // The request is built by hand to carry the session of the sign-in above; the token that
        // an earlier test stored belongs to the buyer.
        request.setRawHeader("Authorization", QByteArray::fromStdString((*signedIn)["exdata"].get<std::string>()));
        QNetworkAccessManager network;
        QNetworkReply* reply = network.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        // With exceptions off, text that is not JSON gives a discarded value, which is_object()
        // rejects in the check below.
        const auto sig = ordered_json::parse(reply->readAll().toStdString(), nullptr, false);
        reply->deleteLater();
        QVERIFY2(sig.is_object() && sig.value("code", -1) == 0, sig.dump().c_str());

        kolvane::chat::NetworkChatOptions options;
        options.connectTimeoutMs = 10000;
        options.requestTimeoutMs = 10000;
        kolvane::chat::NetworkChatSdk chat(m_chatUrl, options);
        // The order is fixed: initSdk(), then login() with the signature, and only then the group
        // calls.
        QVERIFY(runTask(chat.initSdk(Settings::instance().value(Settings::ChatAppId).toLongLong(), nullptr)).ok());
        QVERIFY(runTask(chat.login(me, QString::fromStdString(sig["data"]["sig"].get<std::string>()))).ok());
        const auto groups = runTask(chat.getJoinedGroupList());
        QVERIFY(groups.ok());
        // Keyed by user, so somebody in several groups keeps the name from the last group read;
        // the two accounts are looked up here after the loop.
        QMap<QString, QString> names;
        int orderGroups = 0;
        for (const kolvane::chat::ChatGroupInfo& group : groups.data) {
            // Order groups are told apart by the prefix of their id.
            orderGroups += group.groupID.startsWith(QStringLiteral("@KWDX#")) ? 1 : 0;
            const auto members = runTask(chat.getGroupMemberList(group.groupID));
            QVERIFY(members.ok());
            for (const kolvane::chat::ChatGroupMember& member : members.data) {
                // The message names the group and the member, since a failure inside two nested
                // loops would otherwise not say where it happened.
                QVERIFY2(!member.nickName.isEmpty(), qPrintable(group.groupID + " " + member.userID));
                names.insert(member.userID, member.nickName);
            }
        }
        // Guards the loop itself: with few groups or none, the name checks would pass without
        // having looked at much.
        QVERIFY(orderGroups > 10);
        QCOMPARE(names.value(QStringLiteral("txim10001")), QStringLiteral("沙盒摄影师"));
        QCOMPARE(names.value(QStringLiteral("txim10002")), QStringLiteral("沙盒买家"));
        runTask(chat.logout());
    }
};

KOLVANE_TEST_CLASS(TestSandboxSignIn)
#include "tst_sandbox_sign_in.moc"
