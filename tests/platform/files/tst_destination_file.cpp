#include "FileSizeLimit.h"
#include "SuiteMain.h"
#include "platform/files/DestinationFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList namesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
} // namespace

// A download's file reaches its folder whole, under its own name or, beside a
// file of that name, under a free one; nothing the user had is replaced
// unless the user named it.
class TestDestinationFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numberedNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("second");
        QTest::newRow("extension") << "/d/IMG_1043.jpg"
                                   << "/d/IMG_1043(1).jpg";
        QTest::newRow("two dots") << "/d/a.b.png"
                                  << "/d/a.b(1).png";
        QTest::newRow("none") << "/d/README"
                              << "/d/README(1)";
        QTest::newRow("leading dot") << "/d/.profile"
                                     << "/d/.profile(1)";
        QTest::newRow("dotted folder") << "/d.x/name"
                                       << "/d.x/name(1)";
    }
    void numberedNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, second);
        QCOMPARE(DestinationFile::numbered(path, 1), second);
    }

    void aFileOfTheSameNameIsKeptUnlessReplaceIsAsked_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("keep both") << false;
        QTest::newRow("named in a save dialog") << true;
    }
    void aFileOfTheSameNameIsKeptUnlessReplaceIsAsked()
    {
        QFETCH(bool, replace);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("IMG_1043.jpg"));
        put(target, "the user's own");
        put(dir.filePath(QStringLiteral("IMG_1043(1).jpg")), "an earlier copy");
        DestinationFile file(
            target, replace ? DestinationFile::Existing::replace() : DestinationFile::Existing::keepBoth());
        QVERIFY(file.open());
        QVERIFY(file.write("sam"));
        QVERIFY(file.write("ple"));
        QCOMPARE(file.written(), qint64(6));
        // Nothing shows under a name until the file is complete.
        QCOMPARE(contentOf(target), QByteArray("the user's own"));
        const DestinationFile::Outcome outcome = file.commit();
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        if (replace) {
            QCOMPARE(outcome.path, target);
            QCOMPARE(contentOf(target), QByteArray("sample"));
        } else {
            QCOMPARE(outcome.path, dir.filePath(QStringLiteral("IMG_1043(2).jpg")));
            QCOMPARE(contentOf(target), QByteArray("the user's own"));
            QCOMPARE(contentOf(dir.filePath(QStringLiteral("IMG_1043(1).jpg"))), QByteArray("an earlier copy"));
            QCOMPARE(contentOf(outcome.path), QByteArray("sample"));
        }
        // No working file is left behind.
        QCOMPARE(namesIn(dir.path()).size(), replace ? 2 : 3);
    }

    // The free name is taken when the file is put in place: two files of one
    // name written side by side, and a file that appeared meanwhile, all stay.
    void theFreeNameIsTakenWhenTheFileIsPutInPlace()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("a.jpg"));
        DestinationFile first(target, DestinationFile::Existing::keepBoth());
        DestinationFile second(target, DestinationFile::Existing::keepBoth());
        QVERIFY(first.open());
        QVERIFY(second.open());
        QVERIFY(first.write("first"));
        QVERIFY(second.write("second"));
        put(target, "appeared meanwhile");
        const DestinationFile::Outcome one = second.commit();
        const DestinationFile::Outcome two = first.commit();
        QVERIFY(one.ok && two.ok);
        QCOMPARE(one.path, dir.filePath(QStringLiteral("a(1).jpg")));
        QCOMPARE(two.path, dir.filePath(QStringLiteral("a(2).jpg")));
        QCOMPARE(contentOf(target), QByteArray("appeared meanwhile"));
        QCOMPARE(contentOf(one.path), QByteArray("second"));
        QCOMPARE(contentOf(two.path), QByteArray("first"));
        QCOMPARE(namesIn(dir.path()).size(), 3);
    }

    // A save dialog asked about the file at the name as it was then: only
    // that file is replaced. A file put there since (another save of the
    // name finishing first) stays, and the new one takes a free name.
    void onlyTheFileTheDialogAskedAboutIsReplaced_data()
    {
        QTest::addColumn<bool>("thereWhenConfirmed");
        QTest::addColumn<bool>("replacedSince");
        QTest::addColumn<QString>("placedAs");
        QTest::newRow("the confirmed file") << true << false << "IMG.jpg";
        QTest::newRow("none confirmed, one made since") << false << true << "IMG(1).jpg";
        QTest::newRow("confirmed, another put there since") << true << true << "IMG(1).jpg";
        QTest::newRow("none confirmed, none there") << false << false << "IMG.jpg";
    }
    void onlyTheFileTheDialogAskedAboutIsReplaced()
    {
        QFETCH(bool, thereWhenConfirmed);
        QFETCH(bool, replacedSince);
        QFETCH(QString, placedAs);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("IMG.jpg"));
        if (thereWhenConfirmed)
            put(target, "asked about");
        const std::optional<DestinationFile::FileIdentity> confirmed = DestinationFile::identify(target);
        QCOMPARE(confirmed.has_value(), thereWhenConfirmed);
        if (replacedSince) {
            // Written beside and put in place, as a download that finished first is.
            put(dir.filePath(QStringLiteral("since.tmp")), "made since");
            QVERIFY(QFile::remove(target) || !thereWhenConfirmed);
            QVERIFY(QFile::rename(dir.filePath(QStringLiteral("since.tmp")), target));
        }
        DestinationFile file(target, DestinationFile::Existing::replaceOnly(confirmed));
        QVERIFY(file.open());
        QVERIFY(file.write("new"));
        const DestinationFile::Outcome outcome = file.commit();
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(outcome.path, dir.filePath(placedAs));
        QCOMPARE(contentOf(outcome.path), QByteArray("new"));
        if (replacedSince)
            QCOMPARE(contentOf(target), QByteArray("made since"));
        QCOMPARE(namesIn(dir.path()).size(), replacedSince ? 2 : 1);
    }

    // The working file beside a name of up to the longest the file system
    // takes fits too, and so does the free name taken beside such a name.
    void aNameOfTheLongestLengthSaves_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        const QString ascii249 = QString(245, QLatin1Char('a')) + QStringLiteral(".jpg");
        const QString ascii255 = QString(251, QLatin1Char('a')) + QStringLiteral(".jpg");
        // 83 characters of three bytes each, and ".jpg": 253 bytes.
        const QString chinese253 = QString(83, QChar(0x56fe)) + QStringLiteral(".jpg");
        QTest::newRow("249 bytes") << ascii249 << false;
        QTest::newRow("255 bytes") << ascii255 << false;
        QTest::newRow("253 bytes of Chinese") << chinese253 << false;
        QTest::newRow("255 bytes, the name taken") << ascii255 << true;
        QTest::newRow("253 bytes of Chinese, the name taken") << chinese253 << true;
    }
    void aNameOfTheLongestLengthSaves()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        QVERIFY(QFile::encodeName(name).size() <= DestinationFile::NameMax);
        QTemporaryDir dir;
        const QString target = dir.filePath(name);
        if (taken)
            put(target, "the user's own");
        DestinationFile file(target, DestinationFile::Existing::keepBoth());
        QVERIFY2(file.open(), qPrintable(file.error()));
        QVERIFY(file.write("long"));
        const DestinationFile::Outcome outcome = file.commit();
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(contentOf(outcome.path), QByteArray("long"));
        QCOMPARE(outcome.path == target, !taken);
        QVERIFY(QFile::encodeName(QFileInfo(outcome.path).fileName()).size() <= DestinationFile::NameMax);
        QVERIFY(outcome.path.endsWith(QStringLiteral(".jpg")));
        QCOMPARE(namesIn(dir.path()).size(), taken ? 2 : 1);
    }

    // A disk that takes no more says so: the reason is the system's, not a
    // cancellation. (A limit on file size fails the write as a full disk does.)
    void aWriteTheDiskRefusesGivesItsOwnReasonAndLeavesNothing()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("full.jpg"));
        put(target, "the user's own");
        DestinationFile file(target, DestinationFile::Existing::replace());
        QVERIFY(file.open());
        bool written = true;
        {
            const FileSizeLimit limit(1024);
            written = file.write(QByteArray(4096, 'x'));
        }
        QVERIFY(!written);
        QVERIFY2(file.error().endsWith(qt_error_string(EFBIG)), qPrintable(file.error()));
        // Nothing more goes after a failure, and the reason stays the first one.
        QVERIFY(!file.write("more"));
        const DestinationFile::Outcome outcome = file.commit();
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.error, file.error());
        QCOMPARE(contentOf(target), QByteArray("the user's own"));
        QCOMPARE(namesIn(dir.path()), QStringList({ QStringLiteral("full.jpg") }));
    }

    void aFolderThatCannotBeWrittenSaysWhy()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        DestinationFile file(folder + QStringLiteral("/a.jpg"), DestinationFile::Existing::keepBoth());
        const bool opened = file.open();
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (opened)
            QSKIP("running with rights that ignore folder permissions");
        QVERIFY2(file.error().contains(qt_error_string(EACCES)), qPrintable(file.error()));
        QVERIFY(!file.commit().ok);
    }
};

KOLVANE_TEST_CLASS(TestDestinationFile)
#include "tst_destination_file.moc"
