/*
 * Runs BaiduDiskManager's uploads against a drive double and checks both ends: what the manager
 * returns, and what the double recorded or stored. One double and one temporary directory serve
 * the whole class. init() puts delays, faults and global settings back before each test or data
 * row, so a test sets its own after that and before it uploads. The usual path is to write
 * patterned bytes to a local file, run the upload task to its end with runTask, then compare the
 * returned entry, the form fields of recorded requests and the stored nodes. Cancellation tests
 * also listen to the double's server, so that they stop the work at a chosen request.
 */
#include "DriveDouble.h"
#include "platform/drive/DriveCancellation.h"
#include "SuiteMain.h"
#include "TestDrive.h"
#include "TestTasks.h"
#include "services/core/GlobalData.h"
#include "services/drive/BaiduDiskManager.h"
#include "services/drive/DriveHooks.h"
#include "services/drive/UploadDigests.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
// Names the account that init() adds to the double. Managers and look-ups must use the same token,
// or they would not be talking about the same files.
const QString Token = QStringLiteral("121.drive-upload-token");
// Held as qint64 so that products such as 40 * MiB are 64-bit and match the qint64 columns of the
// data tables without a cast.
const qint64 MiB = 1024 * 1024;

// Gives bytes that depend only on position and seed, so a test can build its expected content
// again. A step in the seed shifts each byte by 7 modulo 256: byte 0 is 77 for seed 11 and 84 for
// seed 12, so those two contents differ at every position.
QByteArray pattern(qint64 size, int seed = 1)
{
    // The buffer may start unfilled because the loop writes each byte of it.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 4096) & 0xff);
    return bytes;
}

// Gives lower-case hex, the form the digests are compared in; the comparisons are case-sensitive.
QString md5(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Reads a form field that holds a JSON array of strings and keeps the array's order. An empty
// array gives an empty list; text that is not JSON, or an item that is not a string, makes the
// JSON library throw.
QStringList formList(const RecordedRequest& r, const QString& name)
{
    QStringList out;
    for (const Json& item : Json::parse(DriveDouble::formValue(r.body, name).toStdString()))
        out.append(QString::fromStdString(item.get<std::string>()));
    return out;
}
} // namespace

// The drive's three-step upload against the drive double.
class TestDriveUpload : public QObject {
    Q_OBJECT
    DriveDouble m_drive;
    // Shared by all tests, so files stay until the object goes. Tests use their own file names; a
    // data row that reuses a name overwrites the file, since opening with WriteOnly truncates it.
    QTemporaryDir m_dir;

    // Returns the full path, or an empty one if opening fails or the write falls short. The QFile
    // goes out of scope on return, which flushes and closes it before an upload reads it. Empty
    // content passes, as 0 bytes written equals size 0.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return {};
        return path;
    }

private Q_SLOTS:
    // Runs once, before the tests. A failure here makes Qt Test skip all of them, so none runs
    // without the double in place.
    void initTestCase()
    {
        QString error;
        QVERIFY2(useTestDrive(m_drive, &error), qPrintable(error));
        QVERIFY(m_dir.isValid());
    }

    // Qt Test calls this before each test function and again before each data row, so one row's
    // faults do not reach the next.
    void init()
    {
        m_drive.addAccount(Token);
        m_drive.clearRecords();
        m_drive.setPartDelay(0);
        // Parts are numbered from 0, so -1 matches none of them.
        m_drive.failPart(-1);
        m_drive.loseRepliesOf({});
        // Global settings such as baiduDiskVipType outlive a test, and a level left over would
        // change how the next file is cut.
        GlobalData::resetForTest();
    }

    // The cancellation tests connect lambdas with this object as context, and it outlives them.
    // Without the disconnect such a lambda would go on firing in later tests. Qt Test calls
    // cleanup() after a failed test too, so the early return of a failed QVERIFY does not skip it.
    void cleanup() { disconnect(&m_drive.server(), &SandboxServer::requestReceived, this, nullptr); }

    // The level decides the part size: 10 MiB is cut into 4, 4 and 2 MiB at level 0 but goes whole
    // at level 1, and level 2 cuts 40 MiB after 32.
    void digestsAndPartsByLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QList<qint64>>("parts");
        QTest::newRow("ordinary, 10 MiB") << 0 << 10 * MiB << QList<qint64> { 4 * MiB, 4 * MiB, 2 * MiB };
        QTest::newRow("member, 10 MiB") << 1 << 10 * MiB << QList<qint64> { 10 * MiB };
        QTest::newRow("super member, 40 MiB") << 2 << 40 * MiB << QList<qint64> { 32 * MiB, 8 * MiB };
        // The boundary: a file that fills one part exactly must not get an empty second one, while
        // the next row's single extra byte needs a part of its own.
        QTest::newRow("unknown level, exactly one part") << 7 << 4 * MiB << QList<qint64> { 4 * MiB };
        QTest::newRow("one byte more") << 0 << 4 * MiB + 1 << QList<qint64> { 4 * MiB, 1 };
        // The cast is needed because Qt Test checks the type of each value against its column, and
        // a plain 1000 is an int.
        QTest::newRow("small") << 0 << qint64(1000) << QList<qint64> { 1000 };
    }

    // Uploads one file at the row's level and works out from the row alone what precreate must
    // have announced: block digests, whole-file digest, slice digest, size and path.
    void digestsAndPartsByLevel()
    {
        QFETCH(int, level);
        QFETCH(qint64, size);
        QFETCH(QList<qint64>, parts);
        const QByteArray content = pattern(size, level);
        const QString local = writeFile(QStringLiteral("level.bin"), content);
        GlobalData::baiduDiskVipType = level;
        BaiduDiskManager manager(Token);
        QString error;
        const auto entry
            = runTask(manager.uploadFile(local, {}, QStringLiteral("apps/Ostrela/7_a/原图/未处理原图/l.jpg"), &error));
        QVERIFY2(entry, qPrintable(error));
        QCOMPARE(entry->size, size);
        QCOMPARE(m_drive.node(Token, entry->path)->content, content);

        const RecordedRequest pre = m_drive.acceptedWith(QStringLiteral("precreate")).value(0);
        // Walks the file with the row's part lengths. For 10 MiB at level 0 the parts start at 0,
        // 4 and 8 MiB, and the last digest covers 2 MiB.
        QStringList expected;
        qint64 offset = 0;
        for (qint64 length : parts) {
            expected.append(md5(content.mid(offset, length)));
            offset += length;
        }
        QCOMPARE(formList(pre, QStringLiteral("block_list")), expected);
        QCOMPARE(DriveDouble::formValue(pre.body, QStringLiteral("content-md5")), md5(content));
        // The slice is the first 262144 bytes. left() returns everything when there are fewer, so
        // in the 1000-byte row the slice digest equals the content digest.
        QCOMPARE(DriveDouble::formValue(pre.body, QStringLiteral("slice-md5")), md5(content.left(262144)));
        QCOMPARE(DriveDouble::formValue(pre.body, QStringLiteral("size")), QString::number(size));
        // The form carries the path as the caller gave it, with no leading slash. Paths in
        // returned entries do begin with one, as later tests expect.
        QCOMPARE(DriveDouble::formValue(pre.body, QStringLiteral("path")),
            QStringLiteral("apps/Ostrela/7_a/原图/未处理原图/l.jpg"));
        QCOMPARE(m_drive.partArrivals().size(), parts.size());
    }

    // An empty file is still announced with precreate, its block list being an empty array, and
    // the upload succeeds with an entry of size 0.
    void anEmptyFileSendsNoPart()
    {
        const QString local = writeFile(QStringLiteral("empty.jpg"), QByteArray());
        BaiduDiskManager manager(Token);
        const auto entry = runTask(manager.uploadFile(local, {}, QStringLiteral("apps/Ostrela/e.jpg")));
        QVERIFY(entry);
        QCOMPARE(entry->size, qint64(0));
        QVERIFY(m_drive.partArrivals().isEmpty());
        QCOMPARE(formList(m_drive.acceptedWith(QStringLiteral("precreate")).value(0), "block_list"), QStringList());
    }

    // 11 full parts of 4 MiB and one of 100 bytes make batches of parts 0 to 4, 5 to 9, and 10 and
    // 11.
    void twelvePartsGoInBatchesOfFive()
    {
        const QByteArray content = pattern(11 * 4 * MiB + 100);
        const QString local = writeFile(QStringLiteral("twelve.bin"), content);
        // The delay gives the parts of a batch a chance to overlap, so that the limit on parts in
        // flight is put to use.
        m_drive.setPartDelay(20);
        BaiduDiskManager manager(Token);
        QList<double> fractions;
        // Starts as true so that the check below fails unless a report really said the work had
        // ended.
        bool lastRunning = true;
        const auto entry = runTask(manager.uploadFile(
            local,
            [&](double f, bool running) {
                fractions.append(f);
                lastRunning = running;
            },
            QStringLiteral("apps/Ostrela/t.bin")));
        QVERIFY(entry);
        QCOMPARE(m_drive.node(Token, entry->path)->content, content);
        // Never more than five at once (how many overlap depends on the machine).
        QVERIFY(m_drive.maxPartsInFlight() >= 1 && m_drive.maxPartsInFlight() <= 5);
        const auto arrivals = m_drive.partArrivals();
        QCOMPARE(arrivals.size(), 12);
        // Integer division gives the first part of the batch: parts 0 to 4 need no earlier answer,
        // part 7 needs 5 and part 11 needs 10. Within a batch the order of arrival is left open.
        for (const auto& a : arrivals) {
            // A part of the second batch arrives after the first five were answered, and so on.
            QVERIFY2(a.answeredBefore >= (a.partseq / 5) * 5, qPrintable(QString::number(a.partseq)));
        }
        // Progress starts at 0, ends at 1 with the running flag off, and never goes back. Two
        // equal reports in a row are allowed, as is_sorted accepts them.
        QCOMPARE(fractions.first(), 0.0);
        QCOMPARE(fractions.last(), 1.0);
        QVERIFY(!lastRunning);
        QVERIFY(std::is_sorted(fractions.begin(), fractions.end()));
        // The create names the parts' digests in part order.
        QStringList expected;
        // For i = 11 mid() is asked for 4 MiB but returns the 100 bytes that are left.
        for (int i = 0; i < 12; ++i)
            expected.append(md5(content.mid(i * 4 * MiB, 4 * MiB)));
        QCOMPARE(formList(m_drive.acceptedWith(QStringLiteral("create")).value(0), "block_list"), expected);
    }

    // One part lost must stop the upload before create, so that no incomplete file appears on the
    // drive.
    void oneFailedPartFailsTheFile()
    {
        const QString local = writeFile(QStringLiteral("seven.bin"), pattern(7 * 4 * MiB));
        // Part 6 is the last of seven and belongs to the second batch, so the whole first batch
        // has been answered when the failure comes.
        m_drive.failPart(6);
        BaiduDiskManager manager(Token);
        QString error;
        QVERIFY(!runTask(manager.uploadFile(local, {}, QStringLiteral("apps/Ostrela/s.bin"), &error)));
        QVERIFY(error.contains(QStringLiteral("31363")));
        QVERIFY(m_drive.acceptedWith(QStringLiteral("create")).isEmpty());
        QVERIFY(!m_drive.node(Token, QStringLiteral("/apps/Ostrela/s.bin")));
    }

    // The path is checked before anything is sent, hence no accepted request. The error is
    // compared word for word, so a change to the message must be made here too.
    void aLocalPathThatIsNoFileIsRefused()
    {
        BaiduDiskManager manager(Token);
        QString error;
        QVERIFY(!runTask(
            manager.uploadFile(m_dir.filePath("missing.jpg"), {}, QStringLiteral("apps/Ostrela/m.jpg"), &error)));
        QCOMPARE(error, QStringLiteral("不支持的类型"));
        QVERIFY(m_drive.accepted().isEmpty());
    }

    // One local picture is stored twice under the order's folder: the original below 原图 and the
    // copy below 压缩. The image type picks the folder under each, 已精修 for refined and 未处理原图 for
    // original. In the result, oriFile is the original and file is the copy.
    void anOrderPictureGoesUpAsAPair()
    {
        const QByteArray content = pattern(300000);
        const QString local = writeFile(QStringLiteral("IMG_1.jpg"), content);
        BaiduDiskManager manager(Token);
        // With no name given, the local file's name is used on the drive. The callback gathers
        // progress for the pair as a whole.
        QList<QPair<double, bool>> reports;
        const auto picture = runTask(manager.uploadOrderImage(BaiduImageDirType::refined, local,
            QStringLiteral("7_A&B"), std::nullopt, [&](double f, bool r) { reports.append(qMakePair(f, r)); }));
        QVERIFY(picture);
        // The ampersand in the order's folder separates fields in a form body, so the path comes
        // back whole only if it was encoded on the way out.
        QCOMPARE(picture->file.path, QStringLiteral("/apps/Ostrela/7_A&B/压缩/已精修/IMG_1.jpg"));
        QVERIFY(picture->oriFile);
        QCOMPARE(picture->oriFile->path, QStringLiteral("/apps/Ostrela/7_A&B/原图/已精修/IMG_1.jpg"));
        QCOMPARE(reports.last(), qMakePair(1.0, false));

        // A failed half fails the pair; the other half stays on the drive.
        m_drive.clearRecords();
        // The second argument limits the fault to paths containing it, so part 0 of the original
        // still goes through.
        m_drive.failPart(0, QStringLiteral("/压缩/"));
        // A name that is given wins over the local one: IMG_1.jpg is sent but stored as IMG_2.jpg.
        QVERIFY(!runTask(manager.uploadOrderImage(
            BaiduImageDirType::original, local, QStringLiteral("7_A&B"), QStringLiteral("IMG_2.jpg"))));
        QCOMPARE(
            m_drive.node(Token, QStringLiteral("/apps/Ostrela/7_A&B/原图/未处理原图/IMG_2.jpg"))->content, content);
        QVERIFY(!m_drive.node(Token, QStringLiteral("/apps/Ostrela/7_A&B/压缩/未处理原图/IMG_2.jpg")));
    }

    // The answer to create is lost on its way back: the file is at its place,
    // and the upload says so rather than failing (a second try would keep a
    // second copy under a new name).
    void aLostCreateAnswerFindsTheFileAtItsPlace()
    {
        const QByteArray content = pattern(300000, 3);
        const QString local = writeFile(QStringLiteral("lost.jpg"), content);
        m_drive.loseRepliesOf(QStringLiteral("create"));
        BaiduDiskManager manager(Token);
        QString error;
        const auto entry = runTask(
            manager.uploadFile(local, {}, QStringLiteral("apps/Ostrela/9_a/原图/已精修/lost.jpg"), &error));
        QVERIFY2(entry, qPrintable(error));
        QCOMPARE(entry->path, QStringLiteral("/apps/Ostrela/9_a/原图/已精修/lost.jpg"));
        QCOMPARE(entry->size, qint64(content.size()));
        // The entry needs a real id even though the answer that would have carried it was lost.
        QVERIFY(entry->fsId > 0);
        // Exactly one create shows that the manager looked for the file instead of sending create
        // again.
        QCOMPARE(m_drive.acceptedWith(QStringLiteral("create")).size(), 1);
        QCOMPARE(m_drive.children(Token, QStringLiteral("/apps/Ostrela/9_a/原图/已精修")), QStringList { "lost.jpg" });

        // Lost, and the drive did not make it after all: a failure.
        m_drive.refuseMethod(QStringLiteral("create"));
        // Replies to create are still being lost here, so the manager again has to look, and this
        // time finds nothing at the path.
        QVERIFY(!runTask(manager.uploadFile(local, {}, QStringLiteral("apps/Ostrela/9_a/原图/已精修/other.jpg"))));
        // init() does not undo a refused method, so it is taken back here, before the last check
        // can end the test.
        m_drive.refuseMethod({});
        QVERIFY(!m_drive.node(Token, QStringLiteral("/apps/Ostrela/9_a/原图/已精修/other.jpg")));
    }

    // An upload tried before sends only the halves that are not yet at their
    // place: the drive would keep a second copy under a new name.
    void aRepeatedPairSendsOnlyWhatIsMissing_data()
    {
        QTest::addColumn<bool>("originalThere");
        QTest::addColumn<bool>("copyThere");
        QTest::addColumn<int>("sent");
        QTest::newRow("both there") << true << true << 0;
        QTest::newRow("the original there") << true << false << 1;
        QTest::newRow("the copy there") << false << true << 1;
        QTest::newRow("neither there") << false << false << 2;
    }

    void aRepeatedPairSendsOnlyWhatIsMissing()
    {
        QFETCH(bool, originalThere);
        QFETCH(bool, copyThere);
        QFETCH(int, sent);
        const QByteArray content = pattern(200000, 5);
        const QString local = writeFile(QStringLiteral("again.jpg"), content);
        const QString original = QStringLiteral("/apps/Ostrela/10_b/原图/已精修");
        const QString copy = QStringLiteral("/apps/Ostrela/10_b/压缩/已精修");
        // Both folders are made in each row, even where they stay empty, so that the rows differ
        // only in which files are there.
        QVERIFY(m_drive.makeFolder(Token, original) && m_drive.makeFolder(Token, copy));
        if (originalThere)
            QVERIFY(m_drive.putFile(Token, original + QStringLiteral("/again.jpg"), content));
        if (copyThere)
            QVERIFY(m_drive.putFile(Token, copy + QStringLiteral("/again.jpg"), content));
        // Another picture of another size beside it is never taken for it.
        QVERIFY(m_drive.putFile(Token, original + QStringLiteral("/again (2).jpg"), content.left(10)));
        BaiduDiskManager manager(Token);
        QList<QPair<double, bool>> reports;
        // The argument after the callback is true here and in the next test, the two in which
        // files may already be at their place.
        const auto picture = runTask(manager.uploadOrderImage(BaiduImageDirType::refined, local,
            QStringLiteral("10_b"), std::nullopt, [&](double f, bool r) { reports.append(qMakePair(f, r)); }, true));
        QVERIFY(picture);
        // Each half that is sent starts with one precreate, so counting them counts the halves.
        QCOMPARE(m_drive.acceptedWith(QStringLiteral("precreate")).size(), sent);
        // A second copy would show up here as an extra, renamed file. The space in "again (2).jpg"
        // sorts before the dot in "again.jpg", which gives this order.
        QCOMPARE(m_drive.children(Token, original), (QStringList { "again (2).jpg", "again.jpg" }));
        QCOMPARE(m_drive.children(Token, copy), QStringList { "again.jpg" });
        // Both halves must be filled in and the last report must be the finished one, even in the
        // row where nothing is sent.
        QVERIFY(picture->oriFile);
        QCOMPARE(picture->oriFile->path, original + QStringLiteral("/again.jpg"));
        QCOMPARE(picture->file.path, copy + QStringLiteral("/again.jpg"));
        QCOMPARE(reports.last(), qMakePair(1.0, false));
    }

    // A picture is known by its content: another picture of the same name and
    // size in the folder is not it. This one is stored beside it under the
    // name the drive gives, its copy under that name too; picked again, it is
    // found under that name and nothing is sent. A lost create answer beside
    // the other picture finds the upload under its new name.
    void aDifferentPictureOfTheSameNameAndSizeIsStoredBesideIt_data()
    {
        QTest::addColumn<bool>("createAnswerLost");
        QTest::newRow("answered") << false;
        QTest::newRow("create answer lost") << true;
    }

    void aDifferentPictureOfTheSameNameAndSizeIsStoredBesideIt()
    {
        QFETCH(bool, createAnswerLost);
        // The same length with different seeds, so that size and name agree and only the content
        // tells the two pictures apart.
        const QByteArray mine = pattern(250000, 11);
        const QByteArray theirs = pattern(250000, 12);
        // Checks the premise of the test: with equal digests the rest would prove nothing.
        QVERIFY(md5(mine) != md5(theirs));
        const QString local = writeFile(QStringLiteral("DSC0001.jpg"), mine);
        const QString original = QStringLiteral("/apps/Ostrela/12_c/原图/未处理原图");
        const QString copy = QStringLiteral("/apps/Ostrela/12_c/压缩/未处理原图");
        // The other picture holds the name in both folders, so neither half can take DSC0001.jpg.
        QVERIFY(m_drive.putFile(Token, original + QStringLiteral("/DSC0001.jpg"), theirs));
        QVERIFY(m_drive.putFile(Token, copy + QStringLiteral("/DSC0001.jpg"), theirs));
        if (createAnswerLost)
            m_drive.loseRepliesOf(QStringLiteral("create"));
        BaiduDiskManager manager(Token);
        BaiduDiskManager::PairReport report;
        const auto picture = runTask(manager.uploadOrderImage(
            BaiduImageDirType::original, local, QStringLiteral("12_c"), std::nullopt, {}, true, &report));
        QVERIFY(picture && picture->oriFile);
        QCOMPARE(report.contentMd5, md5(mine));
        // A file of the same name and size was there, but it must not count as found, and both
        // halves are sent.
        QVERIFY(!report.foundThere);
        QCOMPARE(m_drive.acceptedWith(QStringLiteral("precreate")).size(), 2);
        // The drive puts its number before the extension. The copy must bear the same number as
        // the original, so that the pair can be matched by name.
        QCOMPARE(picture->oriFile->path, original + QStringLiteral("/DSC0001(1).jpg"));
        QCOMPARE(picture->file.path, copy + QStringLiteral("/DSC0001(1).jpg"));
        QCOMPARE(m_drive.children(Token, original), (QStringList { "DSC0001(1).jpg", "DSC0001.jpg" }));
        QCOMPARE(m_drive.children(Token, copy), (QStringList { "DSC0001(1).jpg", "DSC0001.jpg" }));
        // The picture that was there first keeps both its name and its bytes.
        QCOMPARE(m_drive.node(Token, original + QStringLiteral("/DSC0001.jpg"))->content, theirs);
        QCOMPARE(m_drive.node(Token, original + QStringLiteral("/DSC0001(1).jpg"))->content, mine);

        // Picked again: it is there, under the drive's name.
        m_drive.loseRepliesOf({});
        m_drive.clearRecords();
        BaiduDiskManager::PairReport again;
        const auto found = runTask(manager.uploadOrderImage(
            BaiduImageDirType::original, local, QStringLiteral("12_c"), std::nullopt, {}, true, &again));
        QVERIFY(found && found->oriFile);
        QVERIFY(again.foundThere);
        QVERIFY(m_drive.acceptedWith(QStringLiteral("precreate")).isEmpty());
        QCOMPARE(found->oriFile->path, original + QStringLiteral("/DSC0001(1).jpg"));
        QCOMPARE(found->file.path, copy + QStringLiteral("/DSC0001(1).jpg"));
        QCOMPARE(m_drive.children(Token, original).size(), 2);
    }

    // The drive's listing carries each file's MD5, as the drive's own does.
    void theListingGivesEachFilesMd5()
    {
        const QByteArray content = pattern(1000, 13);
        QVERIFY(m_drive.putFile(Token, QStringLiteral("/apps/Ostrela/13_d/a.jpg"), content));
        BaiduDiskManager manager(Token);
        // The folder is given relative to /apps/Ostrela, where putFile placed the picture.
        const QList<DriveFileEntry> entries = runTask(manager.getFileList(QStringLiteral("13_d")));
        // The count is checked first because first() must not be called on an empty list.
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().md5, md5(content));
    }

    // Accepted are the name itself and the name with a number from 1 up in round brackets directly
    // before the same extension. "IMG_1(12).jpg" splits into IMG_1, 12 and .jpg; a space, empty
    // brackets, a zero or another extension rules a candidate out.
    void theDrivesRenamingOfANameIsKnown_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("renaming");
        QTest::newRow("the name") << "IMG_1.jpg" << true;
        QTest::newRow("first renaming") << "IMG_1(1).jpg" << true;
        QTest::newRow("twelfth renaming") << "IMG_1(12).jpg" << true;
        QTest::newRow("another name") << "IMG_12.jpg" << false;
        QTest::newRow("a space before") << "IMG_1 (1).jpg" << false;
        QTest::newRow("no number") << "IMG_1().jpg" << false;
        QTest::newRow("zero") << "IMG_1(0).jpg" << false;
        QTest::newRow("another extension") << "IMG_1(1).png" << false;
    }

    void theDrivesRenamingOfANameIsKnown()
    {
        QFETCH(QString, candidate);
        QFETCH(bool, renaming);
        QCOMPARE(BaiduDiskManager::isNameOrItsRenaming(candidate, QStringLiteral("IMG_1.jpg")), renaming);
    }

    // Cancelled, an upload sends nothing more: no later part, no create.
    void aCancelledUploadSendsNothingMore()
    {
        // Seven parts need a second batch, so there is something left to hold back once the first
        // is under way.
        const QByteArray content = pattern(7 * 4 * MiB, 2);
        const QString local = writeFile(QStringLiteral("stopped.bin"), content);
        m_drive.setPartDelay(100);
        auto stop = std::make_shared<kolvane::drive::DriveCancellation>();
        BaiduDiskManager manager(Token);
        manager.setCancellation(stop);
        // Cancels when the server receives an upload request. The lambda holds the shared pointer
        // by value, and several parts of a batch may each call cancel().
        connect(&m_drive.server(), &SandboxServer::requestReceived, this, [stop](const RecordedRequest& request) {
            if (request.path == DriveDouble::UploadPath)
                stop->cancel();
        });
        QString error;
        QVERIFY(!runTask(manager.uploadFile(local, {}, QStringLiteral("apps/Ostrela/stopped.bin"), &error)));
        // The stop may be reported in either wording, so both are accepted.
        QVERIFY2(error.contains(QStringLiteral("cancelled")) || error.contains(QStringLiteral("stopped")),
            qPrintable(error));
        // Parts of the first batch may already be on their way when the cancel comes, so they are
        // allowed; a higher number would mean that a further batch was started.
        for (const DriveDouble::PartArrival& arrival : m_drive.partArrivals())
            QVERIFY(arrival.partseq < BaiduDiskManager::MaxPartsInFlight);
        QVERIFY(m_drive.acceptedWith(QStringLiteral("create")).isEmpty());
        QVERIFY(!m_drive.node(Token, QStringLiteral("/apps/Ostrela/stopped.bin")));

        // Nothing of a cancelled handle goes out any more.
        m_drive.clearRecords();
        // The same manager is used again on purpose. An empty list alone could also mean an empty
        // folder, so the next line checks that no request reached the drive.
        QVERIFY(runTask(manager.getFileList(QStringLiteral("/"))).isEmpty());
        QVERIFY(m_drive.accepted().isEmpty());
    }

    // A create already on its way is let finish: the file it makes is the
    // upload's answer, however the work was stopped meanwhile.
    void aCreateAlreadySentIsLetFinish()
    {
        const QByteArray content = pattern(300000, 4);
        const QString local = writeFile(QStringLiteral("sent.jpg"), content);
        auto stop = std::make_shared<kolvane::drive::DriveCancellation>();
        BaiduDiskManager manager(Token);
        manager.setCancellation(stop);
        // Here the stop comes only when the create has reached the server, found by its method
        // value in the query, so the parts before it go up undisturbed.
        connect(&m_drive.server(), &SandboxServer::requestReceived, this, [stop](const RecordedRequest& request) {
            if (request.queryValues(QStringLiteral("method")).value(0) == QStringLiteral("create"))
                stop->cancel();
        });
        const auto entry = runTask(manager.uploadFile(local, {}, QStringLiteral("apps/Ostrela/sent.jpg")));
        QVERIFY(entry);
        QCOMPARE(m_drive.node(Token, QStringLiteral("/apps/Ostrela/sent.jpg"))->content, content);
    }

    // Once start-up has connected the picture services, the pair's second half
    // is the compressed copy, not the original again.
    void thePairCarriesTheCompressedCopy()
    {
        QImage image(2400, 1600, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QLinearGradient(0, 0, 2400, 1600));
        painter.fillRect(QRect(200, 200, 800, 600), Qt::darkCyan);
        // The painter must let go of the image before it is saved.
        painter.end();
        const QString local = m_dir.filePath(QStringLiteral("IMG_3.jpg"));
        QVERIFY(image.save(local, "JPEG", 95));

        DriveHooks::install();
        BaiduDiskManager manager(Token);
        const auto picture = runTask(
            manager.uploadOrderImage(BaiduImageDirType::original, local, QStringLiteral("8_C"), std::nullopt));
        // The hooks are static and would stay set for other managers. They are cleared before the
        // first check, because a failing QVERIFY returns at once; whether the watermark hook was
        // set is noted before it goes.
        BaiduDiskManager::compressImage = nullptr;
        const bool watermarkHooked = static_cast<bool>(BaiduDiskManager::addWatermark);
        BaiduDiskManager::addWatermark = nullptr;
        QVERIFY(picture);
        QVERIFY(watermarkHooked);

        const auto original = m_drive.node(Token, QStringLiteral("/apps/Ostrela/8_C/原图/未处理原图/IMG_3.jpg"));
        const auto copy = m_drive.node(Token, QStringLiteral("/apps/Ostrela/8_C/压缩/未处理原图/IMG_3.jpg"));
        QVERIFY(original && copy);
        // The original must keep its full size; only the copy is scaled down.
        QCOMPARE(QImage::fromData(original->content).size(), QSize(2400, 1600));
        const QSize copied = QImage::fromData(copy->content).size();
        // Measures the shorter side, whichever it is. Data that is no image decodes to size 0 by 0
        // and fails here.
        QCOMPARE(qMin(copied.width(), copied.height()), 1080);
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output is included below, after
// the full definition it depends on.
KOLVANE_TEST_CLASS(TestDriveUpload)
#include "test_drive_upload.moc"
