/*
 * Reads drive, authorisation and cloud-space records from JSON, compares what they write back with
 * the source text, and checks which damaged replies are refused. Most cases start from
 * spaceReply() or statusReply(), change a copy and ask reads(), which turns a JsonReadError into
 * false. The remaining tests pin what the diagnostic text leaves out, how a file gets its name and
 * the order of the picture folders.
 */
#include "SuiteMain.h"
#include "models/baiduDisk/BaiduDiskAuthData.h"
#include "models/baiduDisk/BaiduImageDirType.h"
#include "models/baiduDisk/CheckBaiduDiskExpireStatusModel.h"
#include "models/baiduDisk/DriveFileEntry.h"
#include "models/cloudSpace/CloudSpaceInfoModel.h"
#include "models/common/JsonReadError.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
Json spaceReply()
{
    return Json::parse(R"({"code":0,"data":{"contentFileSize":10,"orderFileSize":20,
        "spaceDetail":[{"total_size":20,"target_type":1,"target_id":7,"title":"t","updatetime":1765000000}],
        "totalSpaceSize":30,"monthCloudExpense":1.5},"exdata":null,"message":"","time":1765000000,"token":"tok"})");
}

Json statusReply()
{
    // The token is null on purpose: this reply may carry a null token, but not lack the key.
    return Json::parse(R"({"code":0,"data":{"expire_status":false,"expire_time":1767000000,"expire_msg":"ok",
        "access_token":"121.at","refresh_token":"122.rt"},"exdata":null,"message":"","time":1,"token":null})");
}

template <class R> bool reads(const Json& j)
{
    try {
        R::fromJson(j);
        return true;
    } catch (const JsonReadError&) {
        return false;
    }
}
} // namespace

// The drive, authorisation and cloud-space records as they read and write.
class TestDriveRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cloudSpaceRoundTripsInKeyOrder()
    {
        const CloudSpaceInfoModel model = CloudSpaceInfoModel::fromJson(spaceReply());
        QCOMPARE(model.data.totalSpaceSize, qint64(30));
        QCOMPARE(model.data.spaceDetail.size(), 1);
        QCOMPARE(model.toJson().dump(), spaceReply().dump());
    }

    void cloudSpaceReplies_data()
    {
        // The pointer names the place to change, as /data/spaceDetail/0/title does for the title
        // of the first row. The value is JSON text, so a bare 3 is a number, while a 3 within its
        // own quotes is a text.
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("value"); // empty: the key is removed
        QTest::addColumn<bool>("readable");
        QTest::newRow("no totalSpaceSize") << "/data/totalSpaceSize"
                                           << "" << false;
        QTest::newRow("empty spaceDetail") << "/data/spaceDetail"
                                           << "[]" << true;
        // A whole number is accepted where a real one is expected. The content replies show the
        // opposite case, where 12.0 is refused for a count.
        QTest::newRow("integral expense") << "/data/monthCloudExpense"
                                          << "3" << true;
        QTest::newRow("expense as text") << "/data/monthCloudExpense"
                                         << R"("3")" << false;
        QTest::newRow("row without title") << "/data/spaceDetail/0/title"
                                           << "" << false;
        QTest::newRow("exdata not null") << "/exdata"
                                         << "{}" << false;
        QTest::newRow("token null") << "/token"
                                    << "null" << true;
        QTest::newRow("data null") << "/data"
                                   << "null" << false;
    }

    void cloudSpaceReplies()
    {
        QFETCH(QString, pointer);
        QFETCH(QString, value);
        QFETCH(bool, readable);
        Json reply = spaceReply();
        // Removal needs the parent and the last step: /data/spaceDetail/0/title splits into
        // /data/spaceDetail/0 and title. Erasing by name works on objects only, so a row that
        // removes something must point at an object's key and not at a list element.
        const Json::json_pointer at(pointer.toStdString());
        if (value.isEmpty())
            reply[at.parent_pointer()].erase(at.back());
        else
            reply[at] = Json::parse(value.toStdString());
        QCOMPARE(reads<CloudSpaceInfoModel>(reply), readable);
    }

    void authorisationStatusReads()
    {
        const auto model = CheckBaiduDiskExpireStatusModel::fromJson(statusReply());
        QCOMPARE(model.data.accessToken, QStringLiteral("121.at"));
        // A null token reads as no value rather than as an empty text, which is what lets it be
        // written back as null below.
        QVERIFY(!model.token);
        QCOMPARE(model.toJson().dump(), statusReply().dump());

        // Each fault goes into its own copy, so that one refusal cannot hide behind another.
        Json withExdata = statusReply();
        withExdata["exdata"] = "x";
        QVERIFY(!reads<CheckBaiduDiskExpireStatusModel>(withExdata));
        Json withoutToken = statusReply();
        withoutToken.erase("token");
        QVERIFY(!reads<CheckBaiduDiskExpireStatusModel>(withoutToken));
        Json mistyped = statusReply();
        // Text is refused even when it consists of digits only.
        mistyped["data"]["expire_time"] = "1767000000";
        QVERIFY(!reads<CheckBaiduDiskExpireStatusModel>(mistyped));
    }

    void theAuthorisationNeverShowsItsTokens()
    {
        const BaiduDiskAuthData auth = BaiduDiskAuthData::fromJson(
            Json::parse(R"({"access_token":"121.secret","refresh_token":"122.secret","expire_time":9,
                "expire_status":true,"expire_msg":"m"})"));
        // The JSON form keeps both tokens, since they must survive being written and read back;
        // only the diagnostic text leaves them out.
        QCOMPARE(auth.toJson().dump(),
            std::string(
                R"({"access_token":"121.secret","refresh_token":"122.secret","expire_time":9,"expire_status":true,"expire_msg":"m"})"));
        // Both sample tokens contain this word, so one search covers the two.
        QVERIFY(!auth.toString().contains(QStringLiteral("secret")));
        // The 9 is the expiry time; finding it shows that the text still says something and is not
        // merely empty.
        QVERIFY(auth.toString().contains(QStringLiteral("9")));
    }

    void driveEntriesKeepWhatTheDriveSaid()
    {
        const Json listed = Json::parse(R"({"fs_id":12,"path":"/apps/Ostrela/a.jpg","server_filename":"a.jpg",
            "isdir":0,"size":5,"md5":"m","category":3,"server_ctime":1,"server_mtime":2,"local_ctime":3,
            "local_mtime":4,"thumbs":{"icon":"i","url1":"1","url2":"2","url3":"3"}})");
        const DriveFileEntry entry = DriveFileEntry::fromJson(listed);
        QCOMPARE(entry.fileName(), QStringLiteral("a.jpg"));
        // Every key of the listed entry comes back in its place, the thumbnails included.
        QCOMPARE(entry.toJson().dump(), listed.dump());
        // A path alone is not enough: without fs_id the entry is refused.
        QVERIFY(!reads<DriveFileEntry>(Json::parse(R"({"path":"/a"})")));
        // With no server_filename the name is taken from the end of the path, so /x/b.png gives
        // b.png.
        QCOMPARE(DriveFileEntry::fromJson(Json::parse(R"({"fs_id":1,"path":"/x/b.png"})")).fileName(),
            QStringLiteral("b.png"));
    }

    void pictureFoldersInOrder()
    {
        QStringList names;
        for (BaiduImageDirType t : BaiduImageDir::all())
            names.append(BaiduImageDir::folderName(t));
        // Joining the names checks their wording, number and order at once, so adding or moving a
        // folder changes this text.
        QCOMPARE(names.join(QLatin1Char(',')), QStringLiteral("未处理原图,已推荐原图,顾客初选,待精修,已精修"));
        QCOMPARE(
            BaiduImageDir::text(BaiduImageDirType::customerChoice), QStringLiteral("BaiduImageDirType.customerChoice"));
    }
};

KOLVANE_TEST_CLASS(TestDriveRecords)
#include "test_drive_records.moc"
