// Runs the real kolvanedisk program.

#include "SuiteMain.h"
#include "Waits.h"
#include "XServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString binDir() { return qEnvironmentVariable("KOLVANE_BIN_DIR"); }
QString testDir() { return qEnvironmentVariable("KOLVANE_TEST_DIR"); }

QProcessEnvironment environmentFor(const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

QString probe(const QString& display, const QStringList& arguments, int* status)
{
    QProcess p;
    p.setProcessEnvironment(environmentFor(display));
    p.start(testDir() + "/x11probe", arguments);
    p.waitForFinished(waits::ms(20000));
    *status = p.exitCode();
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}
} // namespace

class TestHostProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closingTheWindowEndsTheProgram()
    {
        XServer x;
        QVERIFY2(x.start(), "Xvfb could not start");
        QProcess host;
        host.setProcessEnvironment(environmentFor(x.display()));
        host.start(binDir() + "/kolvanedisk");
        QVERIFY(host.waitForStarted(5000));

        int status = 0;
        const QString windowWait = QString::number(waits::ms(15000));
        const QStringList found = probe(x.display(), { "find", "Ostrela", windowWait }, &status).split(' ');
        QVERIFY2(status == 0, qPrintable("no window titled Ostrela appeared: " + host.readAllStandardError()));
        QCOMPARE(found.size(), 3);
        QCOMPARE(found.at(1).toInt(), 400);
        QCOMPARE(found.at(2).toInt(), 500);
        QCOMPARE(probe(x.display(), { "count", "Ostrela" }, &status), QStringLiteral("1"));
        QByteArray console;
        QTRY_VERIFY_WITH_TIMEOUT(
            (console += host.readAllStandardError()).contains("系统托盘不可用"), waits::ms(5000));

        probe(x.display(), { "close", found.at(0) }, &status);
        QVERIFY2(host.waitForFinished(waits::ms(10000)), "the program outlived its window");
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 0);
    }

    void withATrayTheIconSitsInIt()
    {
        XServer x;
        QVERIFY2(x.start(), "Xvfb could not start");
        const QString trayerPath = QStandardPaths::findExecutable("trayer");
        QVERIFY2(!trayerPath.isEmpty(), "trayer is not installed");
        QProcess trayer;
        trayer.setProcessEnvironment(environmentFor(x.display()));
        trayer.start(trayerPath, { "--edge", "top", "--align", "right" });
        QVERIFY(trayer.waitForStarted(5000));
        int status = 0;
        probe(x.display(), { "find", "panel", QString::number(waits::ms(10000)) }, &status);
        QVERIFY2(status == 0, qPrintable("trayer put up no panel: " + trayer.readAllStandardError()));

        QProcess host;
        host.setProcessEnvironment(environmentFor(x.display()));
        host.start(binDir() + "/kolvanedisk");
        QVERIFY(host.waitForStarted(5000));
        const QString windowWait = QString::number(waits::ms(15000));
        const QStringList found = probe(x.display(), { "find", "Ostrela", windowWait }, &status).split(' ');
        QCOMPARE(status, 0);
        probe(x.display(), { "embedded", "panel", "kolvanedisk", QString::number(waits::ms(10000)) }, &status);
        QVERIFY2(status == 0, "the tray icon did not appear in the tray");

        probe(x.display(), { "close", found.at(0) }, &status);
        QVERIFY(host.waitForFinished(waits::ms(10000)));
        QCOMPARE(host.exitCode(), 0);
        // The console lines go to the standard error.
        QVERIFY(!host.readAllStandardError().contains("系统托盘不可用"));
        trayer.terminate();
        trayer.waitForFinished(3000);
    }

    // Early (before start-up first waits) and late failures alike end the
    // run with status 1 and the step's line, before any window shows.
    void aFailingStartUpStepEndsTheRun_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("step");
        QTest::newRow("trust, before the first wait") << "KOLVANE_CA_FILE"
                                                      << "start-up stopped at trust";
        QTest::newRow("picture boxes, after waits") << "HOME"
                                                    << "start-up stopped at HiveServe";
    }
    void aFailingStartUpStepEndsTheRun()
    {
        QFETCH(QString, variable);
        QFETCH(QString, step);
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        if (variable == "KOLVANE_CA_FILE") {
            env.insert(variable, "/nonexistent.pem");
        } else {
            // The picture boxes live in the documents folder; a file in its
            // place leaves them nowhere to go.
            QVERIFY(QDir(dir.path()).mkpath("home"));
            QFile blocker(dir.filePath("home/Documents"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            env.insert("HOME", dir.filePath("home"));
            env.remove("XDG_DOCUMENTS_DIR");
            env.insert("XDG_CONFIG_HOME", dir.filePath("home/.config"));
        }
        QProcess host;
        host.setProcessEnvironment(env);
        host.start(binDir() + "/kolvanedisk");
        QVERIFY(host.waitForStarted(5000));
        QVERIFY2(host.waitForFinished(waits::ms(30000)), "the run went on after a failed start-up step");
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 1);
        const QString err = QString::fromUtf8(host.readAllStandardError());
        QVERIFY2(err.contains(step), qPrintable(err));
    }

    void aMissingOrBrokenLibraryStopsWithAMessage_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QString() << "the App library is missing";
        QTest::newRow("no entry") << testDir() + "/libNoEntryLibrary.so"
                                  << "has no entry kolvane_app_main";
    }
    void aMissingOrBrokenLibraryStopsWithAMessage()
    {
        QFETCH(QString, library);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(binDir() + "/kolvanedisk", dir.filePath("kolvanedisk")));
        QFile::setPermissions(dir.filePath("kolvanedisk"), QFile::ReadOwner | QFile::ExeOwner);
        if (!library.isEmpty())
            QVERIFY(QFile::copy(library, dir.filePath("libApp.so")));

        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        host.setProcessEnvironment(env);
        host.start(dir.filePath("kolvanedisk"));
        QVERIFY(host.waitForFinished(waits::ms(10000)));
        const QString err = QString::fromUtf8(host.readAllStandardError());
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        // Status 1 from the program itself; a sanitizer's report of what it
        // left behind would change it, and says so on the console.
        QCOMPARE(host.exitCode(), 1);
        QVERIFY2(err.contains(message), qPrintable(err));
        QVERIFY2(!err.contains("Sanitizer"), qPrintable(err));
    }
};

KOLVANE_GUILESS_TEST_CLASS(TestHostProcess)
#include "tst_host_process.moc"
