#include "MemoryPreferences.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "models/transfer/BGUploadDataModel.h"
#include "models/transfer/TransfersModel.h"
#include "platform/json/JsonText.h"
#include "services/core/Storage.h"
#include "services/transfer/ConstantDownloadingList.h"
#include "services/transfer/ConstantTransferList.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
const std::vector<std::string> TaskKeys { "id", "isBaiduDisk", "orderId", "title", "path", "savePath", "status",
    "imgSize", "imgWidth", "imgHeight", "imgSent", "modifyTime", "isUpload", "assetId", "compressedImgUrl", "baiduTask",
    "needWatermark" };

TransfersModel uploadTask()
{
    TransfersModel t;
    t.id = QStringLiteral("20251201/home/u/a.jpgtrue1765000000000");
    t.isBaiduDisk = true;
    t.orderId = 20251201;
    t.title = QStringLiteral("a.jpg");
    t.path = QStringLiteral("/home/u/a.jpg");
    t.savePath = t.path;
    t.status = TransfersModel::Running;
    t.imgSize = 123456;
    t.modifyTime = 1765000000;
    t.isUpload = true;
    t.assetId = t.path;
    BaiduTransferTask drive;
    drive.accessToken = QStringLiteral("121.seller-token");
    drive.orderDirName = QStringLiteral("20251201_周以安");
    drive.isRefinedPic = true;
    t.baiduTask = drive;
    return t;
}

TransfersModel downloadTask()
{
    TransfersModel t;
    t.id = QStringLiteral("20251201-555-false");
    t.isBaiduDisk = true;
    t.orderId = 20251201;
    t.title = QStringLiteral("IMG_1.jpg");
    t.path = QStringLiteral("/apps/Ostrela/20251201_周以安/压缩/已精修/IMG_1.jpg");
    t.savePath = QStringLiteral("/home/u/Pictures/IMG_1.jpg");
    t.imgSize = 1;
    t.imgWidth = 1;
    t.imgHeight = 1;
    t.modifyTime = 1765000100;
    t.compressedImgUrl = t.path;
    BaiduTransferTask drive;
    drive.accessToken = QStringLiteral("121.seller-token");
    DriveFileEntry file;
    file.fsId = 555;
    file.path = t.path;
    drive.file = file;
    t.baiduTask = drive;
    t.needWatermark = true;
    return t;
}
} // namespace

// The transfer task record and the queue's stored lists, through the real
// preferences store (the task list is a protected key).
class TestTransferRecords : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;

private Q_SLOTS:
    void initTestCase()
    {
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-drive-records"));
    }

    void init()
    {
        runTask(Storage::remove(ConstantTransferList::Key));
        runTask(Storage::remove(ConstantTransferList::UnreadableKey));
        m_preferences.values.clear();
    }

    void cleanupTestCase()
    {
        runTask(Storage::remove(ConstantTransferList::Key));
        m_host.reset();
    }

    void aTaskIsWrittenWithItsKeysInFieldOrder()
    {
        const Json map = uploadTask().toMap();
        std::vector<std::string> keys;
        for (const auto& [key, value] : map.items())
            keys.push_back(key);
        QCOMPARE(keys, TaskKeys);
        QCOMPARE(map["baiduTask"].dump(),
            std::string(R"({"accessToken":"121.seller-token","orderDirName":"20251201_周以安","isRefinedPic":true})"));
        QVERIFY(downloadTask().toMap()["assetId"].is_null());
    }

    void aTaskReadsBackEqualButForTheDriveFile()
    {
        const TransfersModel upload = uploadTask();
        QCOMPARE(TransfersModel::fromMap(upload.toMap()), upload);

        TransfersModel download = downloadTask();
        const TransfersModel back = TransfersModel::fromMap(download.toMap());
        QVERIFY(!back.baiduTask->file);
        QVERIFY(!back.baiduTask->orderDirName);
        download.baiduTask->file.reset();
        QCOMPARE(back, download);
    }

    void aStoredListWithOneBadKeyReadsAsNone_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // JSON text; empty removes the key
        QTest::newRow("status as text") << "status"
                                        << R"("2")";
        QTest::newRow("orderId missing") << "orderId"
                                         << "";
        QTest::newRow("modifyTime missing") << "modifyTime"
                                            << "";
        QTest::newRow("isUpload as 1") << "isUpload"
                                       << "1";
        QTest::newRow("title null") << "title"
                                    << "null";
        QTest::newRow("baiduTask as list") << "baiduTask"
                                           << "[]";
        QTest::newRow("accessToken missing in baiduTask") << "baiduTask"
                                                          << R"({"orderDirName":null,"isRefinedPic":null})";
    }

    void aStoredListWithOneBadKeyReadsAsNone()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Json second = downloadTask().toMap();
        if (value.isEmpty())
            second.erase(key.toStdString());
        else
            second[key.toStdString()] = Json::parse(value.toStdString());
        Json list = Json::array();
        list.push_back(uploadTask().toMap());
        list.push_back(second);
        QVERIFY(runTask(Storage::setData(ConstantTransferList::Key, list)));
        QVERIFY(!ConstantTransferList::getData());
    }

    void aStoredListReadsBackInOrderWithRunningTasksStillRunning()
    {
        QVERIFY(!ConstantTransferList::getData());
        const QList<TransfersModel> tasks { uploadTask(), downloadTask() };
        QVERIFY(runTask(ConstantTransferList::setData(tasks)));
        const auto back = ConstantTransferList::getData();
        QVERIFY(back);
        QCOMPARE(back->size(), 2);
        QCOMPARE(back->at(0), uploadTask());
        QCOMPARE(back->at(0).status, qint64(TransfersModel::Running));
        QCOMPARE(back->at(1).id, downloadTask().id);
        // The tasks carry drive tokens: they never reach the plain preferences.
        QVERIFY(!m_preferences.values.contains(ConstantTransferList::Key));
    }

    void aStoredValueThatIsNoListReadsAsNone()
    {
        QVERIFY(runTask(Storage::setData(ConstantTransferList::Key, Json::object())));
        QVERIFY(!ConstantTransferList::getData());
    }

    // A stored task nested 100,000 deep is no task, and the next save writes
    // over it rather than overflowing the stack while copying it.
    void aStoredValueNestedTooDeepReadsAsNoTaskAndIsWrittenOver()
    {
        const QString deep = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
        QVERIFY(runTask(Storage::setText(ConstantTransferList::Key, QStringLiteral("{\"0\":") + deep + "}")));
        const auto none = ConstantTransferList::getData();
        QVERIFY(none && none->isEmpty());
        QVERIFY(runTask(ConstantTransferList::setData({ uploadTask() })));
        const auto back = ConstantTransferList::getData();
        QVERIFY(back);
        QCOMPARE(back->size(), 1);
        QCOMPARE(back->at(0), uploadTask());
    }

    // A damaged value (a keyring entry cut short, the legacy one-list form)
    // goes aside whole before the account's list is written in its place.
    void aValueThatDoesNotReadIsKeptAsideBeforeItIsWrittenOver_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("cut short") << QStringLiteral(R"({"10001":[{"id":"a","title":"a.jpg")");
        QTest::newRow("legacy list") << QStringLiteral(R"([{"id":"a","accessToken":"drive-secret"}])");
        QTest::newRow("account's list no list") << QStringLiteral(R"({"0":{"id":"a"},"10002":[]})");
    }
    void aValueThatDoesNotReadIsKeptAsideBeforeItIsWrittenOver()
    {
        QFETCH(QString, stored);
        QVERIFY(runTask(Storage::setText(ConstantTransferList::Key, stored)));
        QVERIFY(!ConstantTransferList::getData());
        QCOMPARE(Storage::getText(ConstantTransferList::UnreadableKey), stored);

        // Written over by the queue's next save, also without a read first.
        runTask(Storage::remove(ConstantTransferList::UnreadableKey));
        QVERIFY(runTask(ConstantTransferList::setData({ uploadTask() })));
        const auto back = ConstantTransferList::getData();
        QVERIFY(back);
        QCOMPARE(back->size(), 1);
        const bool readAsLists = stored.startsWith(QLatin1String(R"({"0")"));
        QCOMPARE(Storage::getText(ConstantTransferList::UnreadableKey).has_value(), !readAsLists);
        if (!readAsLists)
            QCOMPARE(Storage::getText(ConstantTransferList::UnreadableKey), stored);
        // The aside value carries tokens: never in the plain preferences.
        QVERIFY(!m_preferences.values.contains(ConstantTransferList::UnreadableKey));
    }

    // One task that does not read costs only itself: the others are shown,
    // the whole value is kept aside, and the other accounts' lists stay.
    void aTaskThatDoesNotReadLeavesTheOthers()
    {
        Json bad = downloadTask().toMap();
        bad.erase("orderId");
        Json lists = Json::object();
        lists["0"] = Json::array({ uploadTask().toMap(), bad, downloadTask().toMap() });
        lists["10002"] = Json::array({ downloadTask().toMap() });
        QVERIFY(runTask(Storage::setData(ConstantTransferList::Key, lists)));
        const QString stored = *Storage::getText(ConstantTransferList::Key);

        const auto back = ConstantTransferList::getData(0);
        QVERIFY(back);
        QCOMPARE(back->size(), 2);
        QCOMPARE(back->at(0), uploadTask());
        QCOMPARE(back->at(1).id, downloadTask().id);
        QCOMPARE(Storage::getText(ConstantTransferList::UnreadableKey), stored);

        QVERIFY(runTask(ConstantTransferList::setData(0, *back)));
        const auto other = ConstantTransferList::getData(10002);
        QVERIFY(other);
        QCOMPARE(other->size(), 1);
    }

    // Damage that lies only in another account's part (its list cut short,
    // one of its tasks nested too deep to read) is kept aside whole, and
    // costs the signed-in account nothing: its tasks are read and stay
    // stored, and so do the other account's tasks that read.
    void anotherAccountsUnreadablePartLeavesEveryReadableTask_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("the other's list cut short") << "cut";
        QTest::newRow("the other's task nested too deep") << "deep";
        QTest::newRow("the other's task malformed") << "malformed";
    }
    void anotherAccountsUnreadablePartLeavesEveryReadableTask()
    {
        QFETCH(QString, damage);
        Json own = Json::array();
        for (int i = 0; i < 8; ++i) {
            TransfersModel task = i % 2 ? downloadTask() : uploadTask();
            task.id += QString::number(i);
            own.push_back(task.toMap());
        }
        const std::string ownText = Json { { "10001", own } }.dump();
        const std::string otherTask = downloadTask().toMap().dump();
        std::string other;
        const std::string start = "\"10002\":[" + otherTask + ",";
        if (damage == "cut")
            other = start + "{\"id\":\"b\",\"title\":\"b.j";
        else if (damage == "deep")
            other = start + std::string(100000, '[') + std::string(100000, ']') + "]}";
        else
            other = start + "{\"id\":\"b\",,}]}";
        // The other account's part comes last, the signed-in one's first.
        const QString stored = QString::fromStdString(ownText.substr(0, ownText.size() - 1) + "," + other);
        QVERIFY(runTask(Storage::setText(ConstantTransferList::Key, stored)));

        const auto back = ConstantTransferList::getData(10001);
        QVERIFY(back);
        QCOMPARE(back->size(), 8);
        QCOMPARE(back->at(0).id, uploadTask().id + "0");
        QCOMPARE(back->at(7).id, downloadTask().id + "7");
        QCOMPARE(Storage::getText(ConstantTransferList::UnreadableKey), stored);

        // The signed-in account's next save keeps its own and the other's readable tasks.
        QList<TransfersModel> kept = *back;
        kept.removeLast();
        QVERIFY(runTask(ConstantTransferList::setData(10001, kept)));
        const auto again = ConstantTransferList::getData(10001);
        QVERIFY(again);
        QCOMPARE(again->size(), 7);
        const auto other10002 = ConstantTransferList::getData(10002);
        QVERIFY(other10002);
        QCOMPARE(other10002->size(), 1);
        QCOMPARE(other10002->first().id, downloadTask().id);
        QCOMPARE(Storage::getText(ConstantTransferList::UnreadableKey), stored);
    }

    // Each account's part is read on its own: damage in the first account's
    // part (a stray bracket after a task, a task cut short) costs the
    // signed-in account, whose part comes after it, nothing; the first
    // account keeps its tasks that read, the value is kept aside, and the
    // next save writes a value that reads whole.
    void damageInTheFirstAccountsPartLeavesTheNextAccountsList_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::addColumn<int>("othersKept");
        const QString task = QString::fromStdString(downloadTask().toMap().dump());
        QTest::newRow("stray brace") << "[" + task + "}," + task + "]" << 2;
        QTest::newRow("stray bracket") << "[" + task + "]]," + task + "]" << 2;
        QTest::newRow("task cut short") << "[" + task + ",{\"id\":\"b\",\"title\":\"b.j]," + task + "]" << 2;
    }
    void damageInTheFirstAccountsPartLeavesTheNextAccountsList()
    {
        QFETCH(QString, damaged);
        QFETCH(int, othersKept);
        QList<TransfersModel> own;
        for (int i = 0; i < 3; ++i) {
            TransfersModel task = uploadTask();
            task.id += QString::number(i);
            own.append(task);
        }
        Json ownList = Json::array();
        for (const TransfersModel& task : own)
            ownList.push_back(task.toMap());
        const QString stored
            = QStringLiteral("{\"10002\":") + damaged + ",\"10001\":" + QString::fromStdString(ownList.dump()) + "}";
        QVERIFY(runTask(Storage::setText(ConstantTransferList::Key, stored)));

        QCOMPARE(ConstantTransferList::getData(10001), std::optional(own));
        QCOMPARE(Storage::getText(ConstantTransferList::UnreadableKey), stored);
        const auto others = ConstantTransferList::getData(10002);
        QVERIFY(others);
        QCOMPARE(others->size(), othersKept);

        QVERIFY(runTask(ConstantTransferList::setData(10001, own)));
        runTask(Storage::remove(ConstantTransferList::UnreadableKey));
        QCOMPARE(ConstantTransferList::getData(10001), std::optional(own));
        QCOMPARE(ConstantTransferList::getData(10002)->size(), othersKept);
        QVERIFY(!Storage::getText(ConstantTransferList::UnreadableKey));
    }

    // A task kept from a damaged value is written back two levels deeper than
    // it was read alone: one that would then lie deeper than a value may be
    // read is left out (it stays in the value kept aside), so that the value
    // written reads whole and goes aside no more.
    void aKeptTaskIsWrittenBackOnlyWhereItReadsAgain_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("othersKept");
        QTest::newRow("fits when written back") << 254 << 2;
        QTest::newRow("one level too deep") << 255 << 1;
    }
    void aKeptTaskIsWrittenBackOnlyWhereItReadsAgain()
    {
        QFETCH(int, depth);
        QFETCH(int, othersKept);
        // The task object is one level; its extra value the rest.
        const std::string deep = "{\"id\":\"deep\",\"nested\":" + std::string(size_t(depth - 1), '[')
            + std::string(size_t(depth - 1), ']') + "}";
        const std::string other = downloadTask().toMap().dump();
        const std::string own = Json::array({ uploadTask().toMap() }).dump();
        // Broken off at its end, so that it never reads whole.
        const QString stored
            = QString::fromStdString("{\"10002\":[" + other + "," + deep + "],\"10001\":" + own + ",");
        QVERIFY(runTask(Storage::setText(ConstantTransferList::Key, stored)));
        QCOMPARE(ConstantTransferList::getData(10001), std::optional(QList<TransfersModel> { uploadTask() }));
        QCOMPARE(Storage::getText(ConstantTransferList::UnreadableKey), stored);

        QVERIFY(runTask(ConstantTransferList::setData(10001, { uploadTask() })));
        runTask(Storage::remove(ConstantTransferList::UnreadableKey));
        const QString written = *Storage::getText(ConstantTransferList::Key);
        QVERIFY(JsonText::read<Json>(written));
        QCOMPARE(written.contains(QLatin1String("\"deep\"")), othersKept == 2);
        QCOMPARE(ConstantTransferList::getData(10001)->size(), 1);
        QVERIFY(!Storage::getText(ConstantTransferList::UnreadableKey));
    }

    // The queue knows five states; any other would be kept but shown nowhere.
    void aTaskOfAnUnknownStatusReadsAsFailed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("shown");
        QTest::newRow("0") << 0 << int(TransfersModel::Failed);
        QTest::newRow("7") << 7 << int(TransfersModel::Failed);
        QTest::newRow("paused") << int(TransfersModel::Paused) << int(TransfersModel::Paused);
    }
    void aTaskOfAnUnknownStatusReadsAsFailed()
    {
        QFETCH(int, status);
        QFETCH(int, shown);
        TransfersModel task = uploadTask();
        task.status = status;
        QVERIFY(runTask(ConstantTransferList::setData({ task })));
        const auto back = ConstantTransferList::getData();
        QVERIFY(back);
        QCOMPARE(back->at(0).status, qint64(shown));
        QVERIFY(!Storage::getText(ConstantTransferList::UnreadableKey));
    }

    void downloadingListsLoseOnlyTheGivenPath()
    {
        const QString group = QStringLiteral("@KWDX#20251201");
        const QString key = ConstantDownloadingList::keyOf(group, ConstantDownloadingList::Refined);
        QCOMPARE(key, QStringLiteral("@KWDX#20251201_refined_downloads"));
        QCOMPARE(ConstantDownloadingList::keyOf(group, ConstantDownloadingList::Original),
            QStringLiteral("@KWDX#20251201_original_downloads"));

        // No stored list: nothing is stored.
        runTask(ConstantDownloadingList::deleteDownloadingList(group, ConstantDownloadingList::Refined, "/a"));
        QVERIFY(!Storage::getData(key));

        QVERIFY(runTask(Storage::setData(key, Json::parse(R"(["/a","/b","/a"])"))));
        runTask(ConstantDownloadingList::deleteDownloadingList(group, ConstantDownloadingList::Refined, "/c"));
        QCOMPARE(Storage::getData(key)->dump(), std::string(R"(["/a","/b","/a"])"));
        runTask(ConstantDownloadingList::deleteDownloadingList(group, ConstantDownloadingList::Refined, "/a"));
        QCOMPARE(Storage::getData(key)->dump(), std::string(R"(["/b"])"));
        runTask(Storage::remove(key));
    }

    void aPickedFileIsWrittenCapitalised()
    {
        BGUploadDataModel picked { QStringLiteral("/p/a.jpg"), QStringLiteral("/p/a.jpg"), 7, QStringLiteral("a.jpg") };
        QCOMPARE(picked.toString(),
            QStringLiteral(R"({"AssetId":"/p/a.jpg","FilePath":"/p/a.jpg","OrderId":7,"Name":"a.jpg"})"));
        QCOMPARE(BGUploadDataModel::fromJson(picked.toJson()), picked);
    }
};

KOLVANE_TEST_CLASS(TestTransferRecords)
#include "test_transfer_records.moc"
