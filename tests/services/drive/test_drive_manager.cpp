/*
 * Runs the drive manager's calls one at a time through runTask against an in-process drive double,
 * then compares three things: the value returned, the requests the double recorded, and the files
 * the double now holds. All tests share one double and one account, so each test or data row
 * starts from an emptied drive with records and faults cleared. Tests that look at a single call
 * clear the records just before it, because the double keeps adding to them. Some folders are made
 * after a call has already answered, so those tests poll the double before they assert or end.
 */
#include "DriveDouble.h"
#include "MessageCapture.h"
#include "SuiteMain.h"
#include "TestDrive.h"
#include "TestTasks.h"
#include "services/core/GlobalData.h"
#include "services/core/LogRedactor.h"
#include "services/drive/BaiduDiskManager.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
const QString Token = QStringLiteral("121.drive-manager-token");
const QString Order = QStringLiteral("20251201_周以安");

// Paths of the create requests in the order the drive accepted them, so a test can check order and
// repeats as well as presence.
QStringList createdPaths(const DriveDouble& drive)
{
    QStringList paths;
    for (const RecordedRequest& r : drive.acceptedWith(QStringLiteral("create")))
        paths.append(DriveDouble::formValue(r.body, QStringLiteral("path")));
    return paths;
}

// Keys in the order they were sent, so comparing this list checks the order of the parameters as
// well as their presence.
QStringList queryKeys(const RecordedRequest& r)
{
    QStringList keys;
    for (const auto& [key, value] : r.query)
        keys.append(key);
    return keys;
}

// Gives an empty string when the key is absent, which is why a first page sent without a start
// offset reads as "" in the expected lists.
QString query(const RecordedRequest& r, const QString& key) { return r.queryValues(key).value(0); }
} // namespace

// The drive manager against the drive double over HTTPS.
class TestDriveManager : public QObject {
    Q_OBJECT
    DriveDouble m_drive;
    // Full path of the order folder as the drive sees it. The manager is mostly given the bare
    // name or a relative path and puts the app folder in front itself.
    QString m_order = QStringLiteral("/apps/Ostrela/") + Order;

    // True once both copy folders hold five entries each. It only counts and does not look at
    // names, and it is meant to be polled, since these folders appear after the integrity check
    // has answered.
    bool pictureFoldersDone() const
    {
        for (const QString& copy : { QStringLiteral("原图"), QStringLiteral("压缩") }) {
            if (m_drive.children(Token, m_order + QLatin1Char('/') + copy).size() != 5)
                return false;
        }
        return true;
    }

private Q_SLOTS:
    // Qt Test runs this once, before everything else. A failure here skips all the tests, so none
    // of them runs without the double in place.
    void initTestCase()
    {
        QString error;
        QVERIFY2(useTestDrive(m_drive, &error), qPrintable(error));
    }

    // Qt Test runs this before each test function and before each data row. The faults are lifted
    // here and not at the end of the test that set them, because a failed QVERIFY leaves its
    // function at once and would carry the fault into the next test.
    void init()
    {
        m_drive.addAccount(Token); // a fresh, empty drive
        m_drive.clearRecords();
        m_drive.setDownloadMode(DriveDouble::DownloadMode::Normal);
        m_drive.loseRepliesOf(QString());
        m_drive.refuseMethod(QString());
        GlobalData::resetForTest();
    }

    // The check answers before the picture folders exist, so the test waits for them before it
    // reads the created paths. Otherwise the list could still be growing.
    void anEmptyDriveGetsTheOrderTreeInOrderAndOnlyOnce()
    {
        BaiduDiskManager manager(Token);
        QVERIFY(runTask(manager.checkOrderFolderIntegrity(Order)));
        QTRY_VERIFY(pictureFoldersDone());

        const QStringList created = createdPaths(m_drive);
        // The first four paths have a fixed order, each parent before its children: app folder,
        // order folder, then the two copy folders.
        QCOMPARE(created.mid(0, 4), QStringList({ "/apps/Ostrela", m_order, m_order + "/原图", m_order + "/压缩" }));
        // Each copy folder's picture folders, one after another in their order.
        for (const QString& copy : { QStringLiteral("原图"), QStringLiteral("压缩") }) {
            QStringList mine;
            // The picture folders of the two copies may interleave, so the paths after the first
            // four are sorted out by copy folder and only the order within one copy is compared.
            // The last path section is the folder's name.
            for (const QString& p : created.mid(4)) {
                if (p.startsWith(m_order + "/" + copy + "/"))
                    mine.append(p.section(QLatin1Char('/'), -1));
            }
            QCOMPARE(mine, QStringList({ "未处理原图", "已推荐原图", "顾客初选", "待精修", "已精修" }));
        }
        // 4 + 2 × 5 = 14. A folder created twice would raise this count even if the tree looked
        // right.
        QCOMPARE(created.size(), 14);

        // Without clearing, the listings and creations of the first check would be counted with
        // those of the second.
        m_drive.clearRecords();
        QVERIFY(runTask(manager.checkOrderFolderIntegrity(Order)));
        // The two picture-folder checks list their copy folders and stop there.
        QTRY_COMPARE(m_drive.acceptedWith(QStringLiteral("list")).size(), 5);
        // Looked at only after the fifth listing has arrived, since an earlier look could miss a
        // creation still to come from the picture-folder checks.
        QVERIFY(createdPaths(m_drive).isEmpty());
    }

    // Names that would lead out of the app folder as a path, that hold a control character, or
    // that are empty, in which case the path would be the app folder itself.
    void unsafeOrderFolderNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("slash") << "7_a/../../b";
        QTest::newRow("newline") << "7_a\nb";
        QTest::newRow("tab") << "7_a\tb";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("empty") << "";
    }

    void unsafeOrderFolderNamesAreRefused()
    {
        QFETCH(QString, name);
        BaiduDiskManager manager(Token);
        QVERIFY(!runTask(manager.checkOrderFolderIntegrity(name)));
        // The refusal comes before any request the drive acts on: not even a listing is accepted.
        QVERIFY(m_drive.accepted().isEmpty());
    }

    // The drive lists a folder a thousand entries at a time: an order folder
    // further down the app folder is still found, and not made again.
    void aFolderBeyondTheFirstThousandIsFound_data()
    {
        // "before" is the number of folders listed ahead of the order folder, and "starts" the
        // offsets the manager must ask for. With 999 before it the order folder is entry 1000 and
        // fills the first page exactly, yet a second page is asked for, since a full page cannot
        // tell whether more follows. With 2500 there are 2501 entries, and the third page, holding
        // 501, ends the reading.
        QTest::addColumn<int>("before");
        QTest::addColumn<QStringList>("starts");
        QTest::newRow("1000 before it") << 1000 << QStringList({ "", "1000" });
        QTest::newRow("999 before it") << 999 << QStringList({ "", "1000" });
        QTest::newRow("2500 before it") << 2500 << QStringList({ "", "1000", "2000" });
    }
    void aFolderBeyondTheFirstThousandIsFound()
    {
        QFETCH(int, before);
        QFETCH(QStringList, starts);
        // The zero-padded names begin with 0 and the order's name with 2, so the order folder
        // comes last by name as well as by creation. The check on the last entry below depends on
        // that.
        for (int i = 0; i < before; ++i)
            QVERIFY(m_drive.makeFolder(Token, QStringLiteral("/apps/Ostrela/0_%1").arg(i, 4, 10, QLatin1Char('0'))));
        QVERIFY(m_drive.makeFolder(Token, m_order));
        m_drive.clearRecords();
        BaiduDiskManager manager(Token);
        QVERIFY(runTask(manager.checkOrderFolderIntegrity(Order)));
        // The picture folders are made after the answer: they are waited for,
        // or they would land in the next row's fresh drive.
        QTRY_VERIFY(pictureFoldersDone());
        // The picture folders are created in this run, so the list is not empty. Only the order
        // folder itself must be missing from it.
        QVERIFY(!createdPaths(m_drive).contains(m_order));
        QStringList asked;
        // Other folders are listed too, so only requests for the app folder count. They are
        // collected before getFileList runs below, which reads the same folder again.
        for (const RecordedRequest& r : m_drive.acceptedWith(QStringLiteral("list"))) {
            if (query(r, "dir") == QStringLiteral("/apps/Ostrela")) {
                asked.append(query(r, "start"));
                QCOMPARE(query(r, "limit"), QStringLiteral("1000"));
            }
        }
        QCOMPARE(asked, starts);
        // Every entry once, in the drive's order.
        const QList<DriveFileEntry> all = runTask(manager.getFileList(QString()));
        QCOMPARE(all.size(), before + 1);
        QCOMPARE(all.constLast().serverFilename, Order);
    }

    void theOrderListingCarriesItsParameters()
    {
        // Two pictures lie two levels below the order folder and a text file lies directly in it.
        // The recursive listing must return 2, leaving the text file out.
        QVERIFY(m_drive.putFile(Token, m_order + "/压缩/未处理原图/a.jpg", "jpeg"));
        QVERIFY(m_drive.putFile(Token, m_order + "/原图/未处理原图/a.jpg", "jpeg!"));
        QVERIFY(m_drive.putFile(Token, m_order + "/notes.txt", "text"));
        BaiduDiskManager manager(Token);
        const QList<DriveFileEntry> pictures = runTask(manager.getImgList(2000, "/" + Order, true));
        QCOMPARE(pictures.size(), 2);
        const RecordedRequest r = m_drive.acceptedWith(QStringLiteral("imagelist")).value(0);
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path, QStringLiteral("/rest/2.0/xpan/file"));
        QCOMPARE(queryKeys(r),
            QStringList(
                { "access_token", "method", "parent_path", "recursion", "order", "limit", "web", "page", "num" }));
        QCOMPARE(query(r, "parent_path"), m_order);
        // The caller asked for 2000, but one page asks for at most 1000.
        QCOMPARE(query(r, "num"), QStringLiteral("1000"));
        QCOMPARE(query(r, "page"), QStringLiteral("1"));
        QCOMPARE(query(r, "access_token"), Token);

        m_drive.clearRecords();
        // Without the recursive flag only the order folder's own level is read, and that holds no
        // picture. The name is given without a leading slash here and with one above, and both are
        // accepted.
        QCOMPARE(runTask(manager.getImgList(10, Order)).size(), 0);
        QVERIFY(!queryKeys(m_drive.acceptedWith(QStringLiteral("imagelist")).value(0)).contains("recursion"));
    }

    // More pictures than one page holds: pages are read until a short one,
    // and never past the count asked for.
    void aListingReadsFurtherPagesUntilAShortOne_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("got");
        QTest::addColumn<QStringList>("pages");
        // Two full pages reach the 2000 asked for, so the remaining 300 pictures are never
        // requested.
        QTest::newRow("2300 of 2000") << 2300 << 2000 << 2000 << QStringList({ "1:1000", "2:1000" });
        QTest::newRow("1500 of 2000") << 1500 << 2000 << 1500 << QStringList({ "1:1000", "2:1000" });
        // The first page is full, so a second, empty one has to be read before the end is known.
        QTest::newRow("1000 of 2000") << 1000 << 2000 << 1000 << QStringList({ "1:1000", "2:1000" });
        // The third page still asks for 1000 although only 500 are wanted by then. It returns 300,
        // which is short and ends the reading.
        QTest::newRow("2300 of 2500") << 2300 << 2500 << 2300 << QStringList({ "1:1000", "2:1000", "3:1000" });
        // A count below 1000 becomes the page size itself, and 30 of 100 is already a short page.
        QTest::newRow("30 of 100") << 30 << 100 << 30 << QStringList({ "1:100" });
    }

    void aListingReadsFurtherPagesUntilAShortOne()
    {
        QFETCH(int, stored);
        QFETCH(int, asked);
        QFETCH(int, got);
        QFETCH(QStringList, pages);
        for (int i = 0; i < stored; ++i)
            QVERIFY(m_drive.putFile(
                Token, m_order + QStringLiteral("/压缩/未处理原图/p%1.jpg").arg(i, 5, 10, QLatin1Char('0')), "j"));
        BaiduDiskManager manager(Token);
        const QList<DriveFileEntry> pictures = runTask(manager.getImgList(asked, Order, true));
        QCOMPARE(pictures.size(), got);
        // Collected by path, so an entry returned by two pages would make the set smaller than the
        // list.
        QSet<QString> paths;
        for (const DriveFileEntry& e : pictures)
            paths.insert(e.path);
        QCOMPARE(paths.size(), got); // no entry twice
        QStringList sent;
        for (const RecordedRequest& r : m_drive.acceptedWith(QStringLiteral("imagelist")))
            sent.append(query(r, "page") + ":" + query(r, "num"));
        QCOMPARE(sent, pages);
    }

    void oneLeadingSlashIsDropped_data()
    {
        QTest::addColumn<QString>("relPath");
        QTest::addColumn<QString>("full");
        QTest::newRow("none") << "a/b"
                              << "/apps/Ostrela/a/b";
        QTest::newRow("one") << "/a/b"
                             << "/apps/Ostrela/a/b";
        // Only one slash is removed, so the second stays and the result holds a double slash.
        QTest::newRow("two") << "//a/b"
                             << "/apps/Ostrela//a/b";
    }

    void oneLeadingSlashIsDropped()
    {
        QFETCH(QString, relPath);
        QFETCH(QString, full);
        QCOMPARE(BaiduDiskManager::fullPath(relPath), full);
    }

    void aMoveCarriesTheBuyersNameIntactAndKeepsBothOnAClash()
    {
        // Each of these characters means something in a form body: & and = separate fields, +
        // stands for a space, and the literal %20 would turn into a space if it were decoded once
        // too often.
        const QString order = QStringLiteral("/apps/Ostrela/7_A&B+C=D%20 E");
        QVERIFY(m_drive.putFile(Token, order + "/压缩/未处理原图/x.jpg", "one"));
        QVERIFY(m_drive.putFile(Token, order + "/压缩/已推荐原图/x.jpg", "two"));
        BaiduDiskManager manager(Token);
        DriveMoveItem move { order + "/压缩/未处理原图/x.jpg", order + "/压缩/已推荐原图", "x.jpg" };
        // The answer is not looked at. The recorded request and the drive's contents show what
        // happened.
        runTask(manager.moveFile({ move }));

        const RecordedRequest r = m_drive.acceptedWith(QStringLiteral("filemanager")).value(0);
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(queryKeys(r), QStringList({ "access_token", "opera", "method" }));
        QCOMPARE(query(r, "opera"), QStringLiteral("move"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        const auto form = DriveDouble::decodeForm(r.body);
        // Three fields in a fixed order: the JSON list of moves, the clash rule, and the switch
        // that makes the drive do the move before it answers.
        QCOMPARE(form.size(), 3);
        QCOMPARE(form.at(1), qMakePair(QStringLiteral("ondup"), QStringLiteral("newcopy")));
        QCOMPARE(form.at(2), qMakePair(QStringLiteral("async"), QStringLiteral("0")));
        const Json list = Json::parse(form.at(0).second.toStdString());
        QCOMPARE(QString::fromStdString(list[0]["path"].get<std::string>()), move.path);

        // The arriving file is the one renamed, and the file already there keeps x.jpg. "x(1).jpg"
        // is listed first because "(" sorts before ".".
        QCOMPARE(m_drive.children(Token, order + "/压缩/已推荐原图"), QStringList({ "x(1).jpg", "x.jpg" }));
        QCOMPARE(m_drive.node(Token, order + "/压缩/已推荐原图/x(1).jpg")->content, QByteArray("one"));
    }

    // A move whose outcome is read back, settled by what the destinations
    // hold: both copies of a picture, the original first, each known by its
    // drive file id. Another file of its name (of any size) is not it: the
    // moved pair is stored beside it under one name free in both folders.
    void aMoveIsSettledByItsDestination_data()
    {
        // The test reads this word by its parts: it may start with "original there", contain
        // "taken" or end with "lost", and "taken, lost" sets up both conditions. A new row's word
        // must not match a part by accident.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QStringList>("sent"); // the names the move request carried
        QTest::addColumn<QStringList>("landed"); // the names of the original and the copy in the destination
        const QStringList same { "x.jpg", "x.jpg" };
        const QStringList beside { "x(1).jpg", "x(1).jpg" };
        QTest::newRow("answered") << "" << true << same << same;
        QTest::newRow("answer lost") << "lost" << true << same << same;
        // "landed" stays empty because the test returns before it reads it when no result is
        // expected.
        QTest::newRow("refused") << "refused" << false << same << QStringList {};
        QTest::newRow("original moved before") << "original there" << true << QStringList { "x.jpg" } << same;
        QTest::newRow("both moved before") << "both there" << true << QStringList {} << same;
        QTest::newRow("the copy's name taken by another file") << "taken" << true << beside << beside;
        QTest::newRow("both names taken by files of the same sizes") << "same sizes" << true << beside << beside;
        QTest::newRow("taken, and the answer lost") << "taken, lost" << true << beside << beside;
        // The original went through before under its name: the copy goes
        // after it under that name, and the drive names it anew beside the other.
        QTest::newRow("original moved before, the copy's name taken")
            << "original there, taken" << true << QStringList { "x.jpg" } << QStringList { "x.jpg", "x(1).jpg" };
        QTest::newRow("destination not made yet") << "no folder" << true << same << same;
    }

    void aMoveIsSettledByItsDestination()
    {
        QFETCH(QString, fault);
        QFETCH(bool, done);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, landed);
        const QByteArray original(3000, 'j');
        const QByteArray compressed("jpeg");
        // In the "no folder" row the destination is two levels deep and is not created beforehand,
        // so the move succeeds only if the manager makes it.
        const QString to = fault == "no folder" ? QStringLiteral("已精修/x历史修改") : QStringLiteral("已推荐原图");
        // "both there" implies that the original is there as well, so it counts in both
        // conditions.
        const bool originalThere = fault.startsWith("original there") || fault == "both there";
        const QString originalAt = m_order + "/" + (originalThere ? "原图/" + to : "原图/未处理原图") + "/x.jpg";
        const QString copyAt = m_order + "/" + (fault == "both there" ? "压缩/" + to : "压缩/未处理原图") + "/x.jpg";
        QVERIFY(m_drive.putFile(Token, originalAt, original));
        QVERIFY(m_drive.putFile(Token, copyAt, compressed));
        // Read before the move, because a file keeps its id when it is moved or renamed. These ids
        // later prove that the right file landed.
        const qint64 ids[] = { m_drive.node(Token, originalAt)->fsId, m_drive.node(Token, copyAt)->fsId };
        if (fault != "no folder") {
            QVERIFY(m_drive.makeFolder(Token, m_order + "/原图/" + to));
            QVERIFY(m_drive.makeFolder(Token, m_order + "/压缩/" + to));
        }
        // Only the compressed copy's name is taken, yet in the plain "taken" row both files must
        // land as x(1).jpg, so that the pair keeps one shared name.
        if (fault.contains("taken"))
            QVERIFY(m_drive.putFile(Token, m_order + "/压缩/" + to + "/x.jpg", "other"));
        // 3000 bytes and 4 bytes, the same sizes as the pair being moved but with other content. A
        // match by name and size would take these for the moved files, and only the id tells them
        // apart.
        if (fault == "same sizes") {
            QVERIFY(m_drive.putFile(Token, m_order + "/原图/" + to + "/x.jpg", QByteArray(3000, 'k')));
            QVERIFY(m_drive.putFile(Token, m_order + "/压缩/" + to + "/x.jpg", "JPEG"));
        }
        if (fault.endsWith("lost"))
            m_drive.loseRepliesOf(QStringLiteral("filemanager"));
        if (fault == "refused")
            m_drive.refuseMethod(QStringLiteral("filemanager"));
        BaiduDiskManager manager(Token);
        // The moves name the old source paths even in rows where a file already lies at the
        // destination, as a caller with an outdated view would.
        QList<BaiduDiskManager::KnownMove> moves;
        for (const QString& copy : { QStringLiteral("原图"), QStringLiteral("压缩") }) {
            BaiduDiskManager::KnownMove move;
            move.item = DriveMoveItem { m_order + "/" + copy + "/未处理原图/x.jpg", m_order + "/" + copy + "/" + to,
                "x.jpg" };
            move.size = copy == "原图" ? original.size() : compressed.size();
            // The index is the list's size before the append: 0 for the original, 1 for the copy.
            // The line below uses the same size, giving -1 for the original, which has no partner
            // before it, and 0 for the copy, which points to the original. Both must stay ahead of
            // the append.
            move.fsId = ids[moves.size()];
            move.sameNameAs = moves.size() - 1;
            moves.append(move);
        }
        const std::optional<QList<DriveFileEntry>> result = runTask(manager.moveKnownFiles(moves));
        QCOMPARE(result.has_value(), done);
        QStringList names;
        // Names from all move requests are joined into one list, so a move sent again after a lost
        // answer would show up as extra names. Where both files were moved before, the list must
        // be empty.
        for (const RecordedRequest& r : m_drive.acceptedWith(QStringLiteral("filemanager"))) {
            const Json list = Json::parse(DriveDouble::formValue(r.body, QStringLiteral("filelist")).toStdString());
            for (const Json& item : list)
                names.append(QString::fromStdString(item["newname"].get<std::string>()));
        }
        QCOMPARE(names, sent);
        // There is no value to read after a refusal, so the checks below must not run.
        if (!done)
            return;
        QCOMPARE(result->size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QString copy = i == 0 ? QStringLiteral("原图") : QStringLiteral("压缩");
            const QString at = m_order + "/" + copy + "/" + to + "/" + landed.at(i);
            // The node must exist before its id is read through the arrow on the next line.
            QVERIFY(m_drive.node(Token, at));
            QCOMPARE(m_drive.node(Token, at)->fsId, ids[i]);
            QCOMPARE(result->at(i).path, at);
            QCOMPARE(result->at(i).fileName(), landed.at(i));
            // Nothing is left at the source, so the file was moved and not copied.
            QVERIFY(!m_drive.node(Token, m_order + "/" + copy + "/未处理原图/x.jpg"));
        }
        // The other file keeps its name and content.
        if (fault.contains("taken"))
            QCOMPARE(m_drive.node(Token, m_order + "/压缩/" + to + "/x.jpg")->content, QByteArray("other"));
        if (fault == "same sizes")
            QCOMPARE(m_drive.node(Token, m_order + "/原图/" + to + "/x.jpg")->content, QByteArray(3000, 'k'));
        // Asked again (a page that still shows the pair where it was): found there, not moved.
        m_drive.loseRepliesOf({});
        // From here on only the second call is counted. The moves still carry x.jpg and the old
        // source, so a pair that landed as x(1).jpg can be recognised only by its ids.
        m_drive.clearRecords();
        const std::optional<QList<DriveFileEntry>> again = runTask(manager.moveKnownFiles(moves));
        QVERIFY(again);
        QCOMPARE(again->at(0).fileName(), landed.at(0));
        QCOMPARE(again->at(1).fileName(), landed.at(1));
        QVERIFY(m_drive.acceptedWith(QStringLiteral("filemanager")).isEmpty());
    }

    // 101 ids and an empty list are both refused before any request is accepted. Dropping one id
    // leaves 100, the largest list allowed, which is sent as one request with 99 commas. The drive
    // is empty, so none of the ids exists, and that still counts as an answer.
    void metadataAsksForAtMostAHundredIds()
    {
        BaiduDiskManager manager(Token);
        QList<qint64> ids;
        for (qint64 i = 1; i <= 101; ++i)
            ids.append(i);
        QVERIFY(!runTask(manager.getFileMetas(ids)));
        QVERIFY(!runTask(manager.getFileMetas({})));
        QVERIFY(m_drive.accepted().isEmpty());
        ids.removeLast();
        QVERIFY(runTask(manager.getFileMetas(ids)));
        QCOMPARE(query(m_drive.accepted().value(0), "fsids").count(QLatin1Char(',')), 99);
    }

    void aDriveFileIsFetchedIntoAPrivateFolder()
    {
        const QByteArray content(300000, 'p');
        QVERIFY(m_drive.putFile(Token, m_order + "/原图/已精修/IMG_1.jpg", content));
        DriveFileEntry entry;
        entry.fsId = m_drive.node(Token, m_order + "/原图/已精修/IMG_1.jpg")->fsId;
        entry.path = m_order + "/原图/已精修/IMG_1.jpg";
        BaiduDiskManager manager(Token);
        // Captures the log from here to the end of the test, so the token is looked for after the
        // successful download and again after the two failed ones.
        MessageCapture console;
        const std::optional<QString> local = runTask(manager.getBaiduDiskFile(entry));
        QVERIFY(local);
        QCOMPARE(QFileInfo(*local).fileName(), QStringLiteral("IMG_1.jpg"));
        QFile file(*local);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        // The folder checked is the one above the folder that holds the file. The mask 0x0077
        // covers the read, write and execute bits of group and others, and none of them may be
        // set.
        QCOMPARE(
            QFileInfo(QFileInfo(*local).absolutePath() + "/..").permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(!console.lines().join("\n").contains(Token));

        // A missing file and a transfer that ends early both give no path, so a caller never
        // receives part of a file as if it were whole.
        m_drive.setDownloadMode(DriveDouble::DownloadMode::NotFound);
        QVERIFY(!runTask(manager.getBaiduDiskFile(entry)));
        m_drive.setDownloadMode(DriveDouble::DownloadMode::CutShort);
        QVERIFY(!runTask(manager.getBaiduDiskFile(entry)));
        QVERIFY(!console.lines().join("\n").contains(Token));
    }

    // The level goes into a global, not into the return value. init resets it, so the 2 read here
    // can only come from this call.
    void theMembershipLevelIsRead()
    {
        m_drive.setVipType(Token, 2);
        BaiduDiskManager manager(Token);
        runTask(manager.getVipInfo());
        QCOMPARE(GlobalData::baiduDiskVipType, 2);
        QCOMPARE(m_drive.accepted().value(0).path, QStringLiteral("/rest/2.0/xpan/nas"));

        // An unknown token is refused by the drive: the level stays.
        BaiduDiskManager stranger(QStringLiteral("121.not-a-token"));
        // The account's level now differs from the stored 2, so the check below would notice if
        // the second call had stored this level.
        m_drive.setVipType(Token, 0);
        runTask(stranger.getVipInfo());
        QCOMPARE(GlobalData::baiduDiskVipType, 2);
        QCOMPARE(m_drive.rejected().size(), 1);
    }

    void aFailedCreationIsFalse()
    {
        BaiduDiskManager manager(Token);
        // A path with a leading slash is created and one without is refused. createFolder reports
        // the failure, while getFileList answers a missing folder with an empty list, which looks
        // the same as an empty folder.
        QVERIFY(runTask(manager.createFolder("/x")));
        QVERIFY(!runTask(manager.createFolder("x")));
        QCOMPARE(runTask(manager.getFileList("missing")).size(), 0);
    }
};

KOLVANE_TEST_CLASS(TestDriveManager)
#include "test_drive_manager.moc"
