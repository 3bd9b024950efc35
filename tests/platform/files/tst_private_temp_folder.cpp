#include "SuiteMain.h"
#include "platform/files/PrivateTempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        QCOMPARE(PrivateTempFolder::madeCount(), 0);
        QVERIFY(QFileInfo(PrivateTempFolder::root()).isDir());
    }
};

KOLVANE_GUILESS_TEST_CLASS(TestPrivateTempFolder)
#include "tst_private_temp_folder.moc"
