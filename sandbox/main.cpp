// kolvane-sandbox: the loopback stand-in of the platform for local runs. It
// serves on a fixed port and writes the settings the client needs to use it.

#include "AppConfigEndpoint.h"
#include "ChatServiceDouble.h"
#include "DriveAuthEndpoint.h"
#include "DriveDouble.h"
#include "ObjectStoreDouble.h"
#include "PlatformDouble.h"
#include "UpdatePublisher.h"
#include "UserSigEndpoint.h"
#include "demo/CalendarDemo.h"
#include "demo/ChatActionsDemo.h"
#include "demo/ChatDemo.h"
#include "demo/ChatMediaDemo.h"
#include "demo/ChatMessagesDemo.h"
#include "demo/ContentDemo.h"
#include "demo/DriveDemo.h"
#include "demo/ObjectStoreDemo.h"
#include "demo/OrderGroupsDemo.h"
#include "demo/OrdersDemo.h"
#include "demo/PicturesDemo.h"
#include "demo/ScriptDemo.h"
#include "demo/WatermarkDemo.h"
#include "services/core/Settings.h"

#include <QCommandLineParser>
#include <QTimer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

// Sets the doubles up in an order that follows what each step needs: options and settings first,
// then the shared keys, then the platform with its accounts and demo data, then the servers, whose
// ports are known only once they listen, and last the settings file with the resulting addresses.
// Everything lives in local variables until the event loop ends; the application object is
// declared first and so is destroyed last. A failed step prints its reason and returns 1.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kolvane-sandbox"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loopback platform doubles for kolvanedisk"));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("HTTPS port (default 8443)."),
        QStringLiteral("port"), QStringLiteral("8443"));
    parser.addOption(portOption);
    // No default value is given to the parser for this port or the drive's, as the default depends
    // on the port the platform really got; portBeside() works it out later.
    QCommandLineOption chatPortOption(QStringLiteral("chat-port"),
        QStringLiteral("Chat service port (default: the HTTPS port + 1; 0 picks a free one)."), QStringLiteral("port"));
    parser.addOption(chatPortOption);
    QCommandLineOption drivePortOption(QStringLiteral("drive-port"),
        QStringLiteral("Cloud-drive port (default: the HTTPS port + 2; the object store takes + 3)."),
        QStringLiteral("port"));
    parser.addOption(drivePortOption);
    QCommandLineOption updateVersionOption(QStringLiteral("update-version"),
        QStringLiteral("Version announced as the latest (default 99.0.0)."), QStringLiteral("version"),
        QStringLiteral("99.0.0"));
    parser.addOption(updateVersionOption);
    QCommandLineOption loseRepliesOption(QStringLiteral("lose-replies"),
        QStringLiteral("Paths, separated by commas (\"*\": every path), whose requests are handled as usual and "
                       "then answered by closing the connection, as when a reply is lost; each is printed."),
        QStringLiteral("paths"));
    parser.addOption(loseRepliesOption);
    QCommandLineOption refuseDriveMethodOption(QStringLiteral("refuse-drive-method"),
        QStringLiteral("A cloud-drive method (\"create\", \"filemetas\" …) answered with an error after it is "
                       "recorded, to try a transfer whose last step fails."),
        QStringLiteral("method"));
    parser.addOption(refuseDriveMethodOption);
    QCommandLineOption loseDriveMethodOption(QStringLiteral("lose-drive-method"),
        QStringLiteral("A cloud-drive method (\"create\", \"precreate\" …) handled as usual and then answered by "
                       "closing the connection, as when its reply is lost; each is printed."),
        QStringLiteral("method"));
    parser.addOption(loseDriveMethodOption);
    QCommandLineOption drivePartDelayOption(QStringLiteral("drive-part-delay"),
        QStringLiteral("Milliseconds the cloud drive waits before it answers each uploaded part, so that an upload "
                       "lasts long enough to be interrupted by hand (default 0)."),
        QStringLiteral("ms"), QStringLiteral("0"));
    parser.addOption(drivePartDelayOption);
    QCommandLineOption chatUploadRateOption(QStringLiteral("chat-upload-rate"),
        QStringLiteral("Bytes per second at which the chat's file uploads are read, as over a slow uplink "
                       "(default 0: at once)."),
        QStringLiteral("bytes"), QStringLiteral("0"));
    parser.addOption(chatUploadRateOption);
    QCommandLineOption driveMethodDelayOption(QStringLiteral("drive-method-delay"),
        QStringLiteral("A cloud-drive method and milliseconds, as \"create:12000\": such requests are handled at "
                       "once and answered that much later, as a slow drive answers."),
        QStringLiteral("method:ms"));
    parser.addOption(driveMethodDelayOption);
    QCommandLineOption chatOperationDelayOption(QStringLiteral("chat-operation-delay"),
        QStringLiteral("Chat operations and milliseconds, separated by commas, as \"deleteConversation:1000\": "
                       "such requests are carried out and answered that much later, as over a slow network."),
        QStringLiteral("operation:ms"));
    parser.addOption(chatOperationDelayOption);
    QCommandLineOption chatLoseAnswersOption(QStringLiteral("chat-lose-answers"),
        QStringLiteral("Chat operations, separated by commas, carried out as usual and never answered, as when "
                       "the answer is lost on the way."),
        QStringLiteral("operations"));
    parser.addOption(chatLoseAnswersOption);
    QCommandLineOption deepRepliesOption(QStringLiteral("deep-replies"),
        QStringLiteral("Paths, separated by commas, whose requests are handled as usual and then answered with a "
                       "reply nested 20,000 lists deep."),
        QStringLiteral("paths"));
    parser.addOption(deepRepliesOption);
    QCommandLineOption idleCloseOption(QStringLiteral("idle-close"),
        QStringLiteral("Drop a connection that sat idle this many seconds after its last answer with a TLS close "
                       "alert, leaving the socket open until the client writes into it, as many TLS servers do."),
        QStringLiteral("seconds"));
    parser.addOption(idleCloseOption);
    QCommandLineOption idleCloseFinOption(QStringLiteral("idle-close-fin"),
        QStringLiteral("With --idle-close: end the socket at once after the close alert."));
    parser.addOption(idleCloseFinOption);
    QCommandLineOption idleCloseSilentOption(QStringLiteral("idle-close-silent"),
        QStringLiteral("With --idle-close: leave the socket open and silent after the close alert, reading nothing "
                       "the client writes into it, as a NAT or firewall that dropped the connection does."));
    parser.addOption(idleCloseSilentOption);
    QCommandLineOption logConnectionsOption(QStringLiteral("log-connections"),
        QStringLiteral("Print a line for each new connection that carries a request, to count by hand how often "
                       "the client opens one instead of reusing a kept-alive connection."));
    parser.addOption(logConnectionsOption);
    QCommandLineOption dripOption(QStringLiteral("drip"),
        QStringLiteral("Paths, separated by commas (\"*\": every path), whose answers trickle one byte a second."),
        QStringLiteral("paths"));
    parser.addOption(dripOption);
    QCommandLineOption signatureLifetimeOption(QStringLiteral("chat-signature-lifetime"),
        QStringLiteral("Chat signatures handed out expire after this many seconds; the chat service then ends "
                       "the session, as when a signature runs out."),
        QStringLiteral("seconds"));
    parser.addOption(signatureLifetimeOption);
    // Ends the process by itself on --help or an unknown option, so every option has to be added
    // above this line.
    parser.process(app);
    // Starts as true because the conversion runs only when the option is given; otherwise the
    // endpoint's own default lifetime is used. "abc", "0" and "-5" are all refused below.
    bool lifetimeOk = true;
    const qint64 signatureLifetime = parser.isSet(signatureLifetimeOption)
        ? parser.value(signatureLifetimeOption).toLongLong(&lifetimeOk)
        : UserSigEndpoint::SignatureLifetimeSeconds;
    if (!lifetimeOk || signatureLifetime <= 0) {
        std::fprintf(stderr, "kolvane-sandbox: --chat-signature-lifetime takes a number of seconds\n");
        return 1;
    }
    bool idleSecondsOk = true;
    // Read as a fraction, so 0.5 is accepted and becomes 500 ms further down. Zero is allowed
    // here, unlike for the signature lifetime.
    const double idleSeconds
        = parser.isSet(idleCloseOption) ? parser.value(idleCloseOption).toDouble(&idleSecondsOk) : 0;
    if (!idleSecondsOk || idleSeconds < 0) {
        std::fprintf(stderr, "kolvane-sandbox: --idle-close takes a number of seconds\n");
        return 1;
    }

    // Starts from the settings already on disk, so keys that are not set below keep their values
    // when the file is written again. On a first run the file does not open and the table stays
    // empty.
    QHash<QString, QString> settings;
    QFile existing(Settings::filePath());
    if (existing.open(QIODevice::ReadOnly | QIODevice::Text))
        settings = Settings::parse(QString::fromUtf8(existing.readAll()));
    existing.close();

    // A salt chosen once and kept in the settings, so client and double agree.
    QString salt = settings.value(Settings::Salt);
    if (salt.isEmpty()) {
        // The 16 bytes are filled as four 32-bit words and give 32 hex digits. The size must stay
        // a multiple of four, or the last bytes would be left uninitialised.
        QByteArray random(16, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
        salt = QString::fromLatin1(random.toHex());
    }
    // Filled in only when empty, so a value set by hand survives. It has to be in place before
    // AppConfigEndpoint::sample() reads it below.
    if (settings.value(Settings::Referer).isEmpty())
        settings.insert(Settings::Referer, QStringLiteral("https://sandbox.kolvane.invalid/"));
    settings.insert(Settings::Salt, salt);
    // The configuration key is shared with the client the same way.
    QByteArray configKey = settings.value(Settings::ConfigKey).toLatin1();
    // A stored key of any other length is replaced. 24 random bytes are eight groups of three, and
    // base64 turns each group into four characters, so the result is 32 long without padding and
    // passes this check on the next run.
    if (configKey.size() != 32) {
        QByteArray random(24, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
        configKey = random.toBase64(); // 32 printable characters
    }
    settings.insert(Settings::ConfigKey, QString::fromLatin1(configKey));
    bool appIdOk = false;
    // A missing, non-numeric or non-positive id falls back to the fixed one. The same number goes
    // to the app configuration, the signature endpoint and the chat service, which have to agree
    // on it.
    qint64 chatAppId = settings.value(Settings::ChatAppId).toLongLong(&appIdOk);
    if (!appIdOk || chatAppId <= 0)
        chatAppId = 1400000001;
    settings.insert(Settings::ChatAppId, QString::number(chatAppId));

    PlatformDouble platform(salt);
    // The test account: any 11-digit phone signs in with this code or password.
    const QString signInCode = QStringLiteral("246810");
    const QString signInPassword = QStringLiteral("sandbox2024");
    platform.serveSignIn(signInCode, signInPassword, 10001);
    // A second account of its own, the buyer of most demo orders, so that
    // switching accounts can be tried.
    const QString secondPhone = QStringLiteral("13900000002");
    const QString secondPassword = QStringLiteral("buyer2024");
    // Takes a copy of the sample profile and changes what tells the two accounts apart. The name
    // is the one the demo orders give to user 10002, and it is passed on to the chat groups below.
    nlohmann::ordered_json secondProfile = PlatformDouble::sampleUserProfile();
    secondProfile["name"] = "沙盒买家";
    secondProfile["phone"] = secondPhone.toStdString();
    secondProfile["email"] = "buyer@kolvane.invalid";
    secondProfile["intro"] = "沙盒里的买家";
    platform.addAccount(secondPhone, secondPassword, OrdersDemo::SecondUser, secondProfile);
    AppConfigEndpoint::install(
        platform, configKey, AppConfigEndpoint::sample(salt, settings.value(Settings::Referer), chatAppId));
    // The chat service's own key stays in this process; the client only ever
    // sees signatures made with it.
    QByteArray chatKey(32, Qt::Uninitialized);
    // A new key on every start, and not put into the settings. The signature endpoint and the chat
    // service get the same bytes, since one signs what the other checks.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(chatKey.data()), chatKey.size() / 4);
    UserSigEndpoint::install(platform, chatKey, chatAppId, {}, signatureLifetime);
    ChatServiceDouble chat(chatKey, chatAppId);
    // Without the option the timer is never started. With it, expiries are looked for once a
    // second, so a session can outlast its signature by about that much. The timer is declared
    // after the chat service and so is destroyed before it.
    QTimer expiries;
    if (parser.isSet(signatureLifetimeOption)) {
        QObject::connect(&expiries, &QTimer::timeout, &chat, [&chat] { chat.engine().checkExpiries(); });
        expiries.start(1000);
    }
    chat.serveFilesOn(platform.server());
    chat.readUploadsAt(parser.value(chatUploadRateOption).toLongLong());
    // Each entry is split at its first colon: "deleteConversation:1000" gives the operation and
    // 1000 ms. An entry without a colon gives a delay of 0.
    for (const QString& slow : parser.value(chatOperationDelayOption).split(QLatin1Char(','), Qt::SkipEmptyParts))
        chat.delay(slow.section(QLatin1Char(':'), 0, 0), slow.section(QLatin1Char(':'), 1).toInt());
    for (const QString& lost : parser.value(chatLoseAnswersOption).split(QLatin1Char(','), Qt::SkipEmptyParts))
        chat.loseAnswers(lost);
    ChatDemo::install(chat);
    // The chat knows both accounts by their profiles' names, as the client's
    // order groups show them.
    OrderGroupsDemo::install(chat,
        { { OrdersDemo::DemoUser,
              QString::fromStdString(PlatformDouble::sampleUserProfile()["name"].get<std::string>()) },
            { OrdersDemo::SecondUser, QString::fromStdString(secondProfile["name"].get<std::string>()) } });
    // Serves the plain sample profile for now; WatermarkDemo serves it again with a watermark
    // address once the platform's own address is known.
    platform.serveUserProfile();
    DriveDouble drive;
    drive.refuseMethod(parser.value(refuseDriveMethodOption));
    drive.loseRepliesOf(parser.value(loseDriveMethodOption));
    drive.setPartDelay(parser.value(drivePartDelayOption).toInt());
    // Takes a single pair, not a list like the chat option: "create:12000" delays the answers to
    // create by 12 seconds.
    if (parser.isSet(driveMethodDelayOption)) {
        const QString slow = parser.value(driveMethodDelayOption);
        drive.delayRepliesOf(slow.section(QLatin1Char(':'), 0, 0), slow.section(QLatin1Char(':'), 1).toInt());
    }
    // The check for an empty name matters: a request without a method parameter yields an empty
    // string, which would otherwise equal an unset lost method and be reported as lost.
    if (!drive.lostMethod().isEmpty()) {
        QObject::connect(&drive.server(), &SandboxServer::requestReceived, [&drive](const RecordedRequest& request) {
            if (request.queryValues(QStringLiteral("method")).value(0) != drive.lostMethod())
                return;
            std::printf("kolvane-sandbox: drive reply lost: %s %s method=%s\n", request.method.constData(),
                qPrintable(request.path), qPrintable(drive.lostMethod()));
            // Output to a pipe or file is buffered in blocks, so each message is flushed to show
            // up while the sandbox is still running.
            std::fflush(stdout);
        });
    }
    DriveAuthEndpoint::install(platform, drive);
    // Seeds the drive before PicturesDemo lists its folders. Both calls get the same folders, as
    // driveFolders() gives the same result each time.
    const int drivePictures = DriveDemo::install(drive, OrdersDemo::driveFolders());
    OrdersDemo::install(platform);
    PicturesDemo::install(platform, drive, configKey, OrdersDemo::driveFolders());
    SandboxServer& server = platform.server();
    QString error;
    // The demos above only register handlers and data, so they can run before the server listens.
    // The steps from here on need its address or port.
    if (!platform.start(static_cast<quint16>(parser.value(portOption).toUInt()), &error)) {
        std::fprintf(stderr, "kolvane-sandbox: %s\n", qPrintable(error));
        return 1;
    }
    CalendarDemo::install(platform, 10001);
    WatermarkDemo::install(platform);

    // The other doubles sit beside the platform's port unless told otherwise, so
    // that one option moves the whole sandbox off ports another program holds.
    const auto portBeside = [&](const QCommandLineOption& option, int offset) {
        return parser.isSet(option) ? static_cast<quint16>(parser.value(option).toUInt())
                                    : static_cast<quint16>(platform.server().port() + offset);
    };
    if (!chat.start(portBeside(chatPortOption, 1), &error)) {
        std::fprintf(stderr, "kolvane-sandbox: %s\n", qPrintable(error));
        return 1;
    }
    if (!drive.start(portBeside(drivePortOption, 2), &error)) {
        std::fprintf(stderr, "kolvane-sandbox: cloud drive: %s\n", qPrintable(error));
        return 1;
    }
    // One line per chat request; the signature is already only a flag in it.
    QObject::connect(&chat, &ChatServiceDouble::requestReceived, [](const kolvane::chat::ChatRecordedCall& call) {
        std::printf("kolvane-sandbox: chat %s %s\n", qPrintable(call.operation), call.arguments.dump().c_str());
        std::fflush(stdout);
    });

    // The certificate must outlive this run's temporary folder only as long as
    // the client runs against it; keep a copy beside the settings.
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataDir);
    const QString caPath = dataDir + QStringLiteral("/sandbox-ca.pem");
    QFile::remove(caPath);
    QFile caOut(caPath);
    // Every double's certificate: the platform's, the chat service's and the drive's.
    if (!caOut.open(QIODevice::WriteOnly)
        || caOut.write(server.certificatePem() + '\n' + chat.certificatePem() + '\n' + drive.server().certificatePem())
            <= 0) {
        std::fprintf(stderr, "kolvane-sandbox: could not write %s\n", qPrintable(caPath));
        return 1;
    }
    // Closing flushes the certificates to disk before the path is handed to the object store demo.
    caOut.close();
    ObjectStoreDemo::install(platform, settings, caPath);
    // Both this and the script demo take the store that ObjectStoreDemo::install() has just set
    // up, so they have to follow it.
    ContentDemo::install(platform, ObjectStoreDemo::store(), 10001);
    ScriptDemo::install(platform, ObjectStoreDemo::store(), 10001);

    // An update signed with a key pair made for this run only; the client
    // learns the public half through the settings.
    UpdatePublisher updates;
    if (!updates.isValid()) {
        std::fprintf(stderr, "kolvane-sandbox: could not make the update signing key\n");
        return 1;
    }
    const QString updateVersion = parser.value(updateVersionOption);
    // The package is one line of text with the version in it, and the version is in its file name
    // too. It is published on the running platform server first, because the announcement needs
    // the resulting address.
    const QUrl package = updates.publish(server, QStringLiteral("/downloads/kolvanedisk-%1.txt").arg(updateVersion),
        QByteArrayLiteral("kolvanedisk sandbox update ") + updateVersion.toUtf8() + '\n');
    platform.announceLatestVersion(UpdatePublisher::announcement(
        updateVersion, package.toString(), QStringLiteral("沙盒中的更新\\n仅用于试用"), false));
    // The key pair changes with every run, so the public half replaces whatever an earlier run
    // left in the settings.
    settings.insert(Settings::UpdatePublicKey, updates.publicKey());

    // The addresses are rewritten on each start, since the ports may differ from the last run. API
    // and upload calls of the drive both go to the one drive double.
    settings.insert(Settings::ServerUrl, server.baseUrl().toString());
    settings.insert(Settings::CaFile, caPath);
    settings.insert(Settings::ChatUrl, chat.url().toString());
    settings.insert(Settings::DriveApiUrl, drive.baseUrl().toString());
    settings.insert(Settings::DriveUploadUrl, drive.baseUrl().toString());
    ChatMessagesDemo::install(chat, platform, settings);
    ChatMediaDemo::install(chat, platform);
    ChatActionsDemo::install(chat);
    // Comes after the last change to the table. The error exits above return before this write, so
    // a start that fails on a busy port does not replace the stored addresses with ones nobody
    // serves.
    if (!Settings::write(Settings::filePath(), settings, &error)) {
        std::fprintf(stderr, "kolvane-sandbox: could not write settings: %s\n", qPrintable(error));
        return 1;
    }

    const QStringList lostPaths = parser.value(loseRepliesOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Applies the connection and reply options to the platform, the drive and the object store.
    // The chat service is not in this list and has its own options above. The store is
    // dereferenced without a check, so it must exist by now.
    for (SandboxServer* served : { &server, &drive.server(), &ObjectStoreDemo::store()->server() }) {
        served->loseRepliesTo(lostPaths);
        served->deepenRepliesTo(parser.value(deepRepliesOption).split(QLatin1Char(','), Qt::SkipEmptyParts));
        served->dripRepliesTo(parser.value(dripOption).split(QLatin1Char(','), Qt::SkipEmptyParts));
        if (parser.isSet(idleCloseOption)) {
            // If both extra flags are given, ending the socket wins over staying silent. Neither
            // has an effect without --idle-close.
            SandboxServer::IdleClose how = SandboxServer::IdleClose::AlertOnly;
            if (parser.isSet(idleCloseFinOption))
                how = SandboxServer::IdleClose::AlertAndEnd;
            else if (parser.isSet(idleCloseSilentOption))
                how = SandboxServer::IdleClose::AlertThenSilent;
            served->closeIdleConnections(how, static_cast<int>(idleSeconds * 1000));
        }
        if (parser.isSet(logConnectionsOption)) {
            // One counter per server, held by a shared pointer because the handler outlives this
            // pass of the loop and has to change the number between calls. The signal comes for
            // every request, but a line is printed only when the server's connection count has
            // moved: three requests over one kept-alive connection print one line.
            auto counted = std::make_shared<int>(0);
            QObject::connect(
                served, &SandboxServer::requestReceived, [served, counted](const RecordedRequest& request) {
                    if (served->connectionsUsed() == *counted)
                        return;
                    *counted = served->connectionsUsed();
                    std::printf("kolvane-sandbox: new connection %d to port %d, first request %s %s\n", *counted,
                        served->port(), request.method.constData(), qPrintable(request.path));
                    std::fflush(stdout);
                });
        }
        // Connected whether or not the option is set; the server itself decides which paths lose
        // their reply, so the log and the behaviour follow the same list.
        QObject::connect(served, &SandboxServer::requestReceived, [served](const RecordedRequest& request) {
            if (!served->losesRepliesTo(request.path))
                return;
            std::printf("kolvane-sandbox: reply lost: %s %s\n", request.method.constData(), qPrintable(request.path));
            std::fflush(stdout);
        });
    }

    std::printf("kolvane-sandbox: serving %s\n", qPrintable(server.baseUrl().toString()));
    std::printf("kolvane-sandbox: chat service %s\n", qPrintable(chat.url().toString()));
    std::printf("kolvane-sandbox: cloud drive %s with %d demo pictures\n", qPrintable(drive.baseUrl().toString()),
        drivePictures);
    std::printf("kolvane-sandbox: settings written to %s\n", qPrintable(Settings::filePath()));
    std::printf("kolvane-sandbox: sign in with any 11-digit phone and code %s or password %s\n", qPrintable(signInCode),
        qPrintable(signInPassword));
    std::printf("kolvane-sandbox: second account: phone %s with password %s (or code %s), user %lld\n",
        qPrintable(secondPhone), qPrintable(secondPassword), qPrintable(signInCode),
        static_cast<long long>(OrdersDemo::SecondUser));
    // Printed last, when the servers are listening and the settings are written, so a script can
    // wait for this line before it starts the client.
    std::printf("kolvane-sandbox: ready\n");
    std::fflush(stdout);
    // The expiry timer ticks only while this loop runs. When it ends, its exit code becomes that
    // of the process and the doubles are destroyed in reverse order of their declaration.
    return QCoreApplication::exec();
}
