#include "SuiteMain.h"
#include "platform/files/PrivateTempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The run's working folders go when their work ends and at quit; another
// run's folders in the same private folder are never touched.
class TestPrivateTempFolder : public QObject {
    Q_OBJECT

    static QString fileIn(const QString& folder, const QString& name)
    {
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("x");
        return file.fileName();
    }

private Q_SLOTS:
    void aFolderOfThisRunIsRemovedWithItsFiles()
    {
        const int before = PrivateTempFolder::madeCount();
        const QString folder = PrivateTempFolder::makeUnique();
        QVERIFY(!folder.isEmpty());
        QVERIFY(folder.startsWith(PrivateTempFolder::root() + QLatin1Char('/')));
        const QString file = fileIn(folder, QStringLiteral("copy_compressed.jpg"));
        QVERIFY(!file.isEmpty());
        QCOMPARE(PrivateTempFolder::madeCount(), before + 1);
        PrivateTempFolder::removeFolderOf(file);
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(PrivateTempFolder::madeCount(), before);
    }

    void anotherRunsFolderIsLeftAlone_data()
    {
        QTest::addColumn<bool>("sweep");
        QTest::newRow("removed by name") << false;
        QTest::newRow("swept at quit") << true;
    }
    void anotherRunsFolderIsLeftAlone()
    {
        QFETCH(bool, sweep);
        // Made as another client running at the same time would make it.
        const QString foreign
            = PrivateTempFolder::root() + (sweep ? QStringLiteral("/other-run-a") : QStringLiteral("/other-run-b"));
        QVERIFY(QDir().mkpath(foreign));
        const QString kept = fileIn(foreign, QStringLiteral("theirs.jpg"));
        if (sweep)
            PrivateTempFolder::removeAllMade();
        else
            PrivateTempFolder::removeFolderOf(kept);
        QVERIFY(QFileInfo::exists(kept));
        QDir(foreign).removeRecursively();
    }

    void whatRemainsGoesAtQuit()
    {
        const QString a = PrivateTempFolder::makeUnique();
        const QString b = PrivateTempFolder::makeUnique();
        QVERIFY(!fileIn(a, QStringLiteral("chat.pdf")).isEmpty());
        QVERIFY(!fileIn(b, QStringLiteral("download.jpg")).isEmpty());
        // As the application announces its end.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        QVERIFY(!QFileInfo::exists(a));
        QVERIFY(!QFileInfo::exists(b));
        // The run's own folder goes with them.
        QVERIFY(!QFileInfo::exists(QFileInfo(a).path()));
        QCOMPARE(PrivateTempFolder::madeCount(), 0);
        QVERIFY(QFileInfo(PrivateTempFolder::root()).isDir());
    }

    // A client ended by a signal never reaches its quit: the next start sweeps
    // what it left, while the folders of clients that still run stay.
    void whatNoRunningClientHoldsIsSweptAtStart()
    {
        const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
        if (flock.isEmpty())
            QSKIP("util-linux flock is not installed");
        const QString root = PrivateTempFolder::root();
        QVERIFY(!root.isEmpty());

        // This run's own folder, with a chat file the user has open.
        const QString mine = PrivateTempFolder::makeUnique();
        QVERIFY(!fileIn(mine, QStringLiteral("report.pdf")).isEmpty());

        // Another client's run folder, held as that client holds its own.
        QTemporaryDir name(root + QStringLiteral("/run-XXXXXX"));
        QVERIFY(name.isValid());
        name.setAutoRemove(false);
        const QString other = name.path();
        const QString theirs = fileIn(other, QStringLiteral("contract.pdf"));
        QVERIFY(!theirs.isEmpty());
        QProcess client;
        client.start(flock, { QStringLiteral("--close"), other, QStringLiteral("sh"), QStringLiteral("-c"),
                                QStringLiteral("echo held; exec cat") });
        QVERIFY(client.waitForReadyRead(10000));
        QCOMPARE(client.readAll(), QByteArray("held\n"));

        // Not a run folder: nobody's to sweep.
        const QString stray = root + QStringLiteral("/not-a-run");
        QVERIFY(QDir().mkpath(stray));

        PrivateTempFolder::sweepLeftovers();
        QVERIFY(QFileInfo::exists(theirs));
        QVERIFY(QFileInfo::exists(mine));
        QVERIFY(QFileInfo::exists(stray));

        // That client is killed: its folder outlives it, until a start sweeps it.
        client.kill();
        QVERIFY(client.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(theirs));
        QVERIFY(PrivateTempFolder::sweepLeftovers() >= 1);
        QVERIFY(!QFileInfo::exists(other));
        QVERIFY(QFileInfo::exists(mine));
        QVERIFY(QFileInfo::exists(stray));

        QDir(stray).removeRecursively();
        PrivateTempFolder::remove(mine);
        QVERIFY(!QFileInfo::exists(mine));
    }
};

KOLVANE_GUILESS_TEST_CLASS(TestPrivateTempFolder)
#include "tst_private_temp_folder.moc"
