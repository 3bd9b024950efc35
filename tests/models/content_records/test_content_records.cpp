/*
 * Checks how the content models read server replies and what they write back. Most tests start
 * from a fixture in contentreplies, change one place and pass the result to reads(), which turns a
 * JsonReadError into false. The data-driven tests carry each reply as serialised bytes and parse
 * it again, so number types are those a parser yields. The remaining tests cover the signed
 * integer range, the diagnostic texts and the local picture records.
 */
#include "ContentReplyFixtures.h"
#include "SuiteMain.h"
#include "models/common/JsonFields.h"
#include "models/common/JsonReadError.h"
#include "models/content/ContentImageUrlData.h"
#include "models/content/ContentImgToSend.h"
#include "models/content/ContentTopicListModel.h"
#include "models/content/ContentWaterfallModel.h"
#include "models/content/InitEditContentInfoModel.h"
#include "models/content/SearchUserListModel.h"

#include <QTest>

#include <type_traits>

using Json = nlohmann::ordered_json;

// The listing's pictures carry ids, prices and flags that the editor's do not, so the two types of
// the same name must not be merged into one.
static_assert(!std::is_same_v<contentwaterfall::AttachPicture, initeditcontent::AttachPicture>);

using namespace contentreplies;

namespace {
// Only JsonReadError counts as a refusal. Another exception, such as one thrown by the JSON
// library itself, leaves this function and is not mistaken for a proper refusal.
template <class M> bool reads(const Json& j)
{
    try {
        M::fromJson(j);
        return true;
    } catch (const JsonReadError&) {
        return false;
    }
}

// Adds a key no table lists to every object of the tree.
void addStrangers(Json& j)
{
    if (j.is_object()) {
        for (auto& [key, value] : j.items())
            addStrangers(value);
        // Added after the loop, because ordered_json keeps its members in a vector and an
        // insertion during the loop could invalidate its iterators. It also keeps the recursion
        // from visiting the new key.
        j["zz_unknown"] = Json::array({ 1, "x" });
    } else if (j.is_array()) {
        for (Json& item : j)
            addStrangers(item);
    }
}
} // namespace

// The content replies read all or nothing, and write back in their tables' order.
class TestContentRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aListingReadsAndWritesBackInOrder()
    {
        const ContentWaterfallModel model = ContentWaterfallModel::fromJson(listing());
        QCOMPARE(model.data.size(), 2);
        const ContentWaterfallData& first = model.data.first();
        QCOMPARE(first.id, 5001);
        QCOMPARE(first.attachPicture.first().entranceContentId, 5001);
        QCOMPARE(first.attachPicture.first().size, 2048);
        QCOMPARE(first.myLikeInfo.isLiked, true);
        QCOMPARE(first.photoLocationInfo.latitude, QStringLiteral("30.25"));
        QCOMPARE(first.userInfo.name, QStringLiteral("沙盒"));
        QCOMPARE(model.data.at(1).id, 5002);
        // Comparing the text makes the order of the keys count, and the form of the numbers too.
        QCOMPARE(model.toJson().dump(), listing().dump());
    }

    void theOtherRepliesWriteBackInOrder()
    {
        QCOMPARE(InitEditContentInfoModel::fromJson(editing()).toJson().dump(), editing().dump());
        QCOMPARE(InitEditContentInfoModel::fromJson(editing()).data.attachPicture.first().size, 300);
        QCOMPARE(ContentTopicListModel::fromJson(topics()).toJson().dump(), topics().dump());
        QCOMPARE(SearchUserListModel::fromJson(users()).toJson().dump(), users().dump());
        QCOMPARE(SearchUserListModel::fromJson(users()).data.first().myFollowUpdatetime, 1717000000);
    }

    void readableVariants_data()
    {
        QTest::addColumn<QByteArray>("reply");
        const auto row
            = [](const char* name, const Json& j) { QTest::newRow(name) << QByteArray::fromStdString(j.dump()); };
        Json j = listing();
        // The key exdata may be absent or null; the unreadable rows show that an empty object or
        // an empty text is refused.
        j.erase("exdata");
        row("exdata absent", j);
        row("exdata null", listing());
        j = listing();
        j["data"][0]["attach_picture"] = Json::array();
        row("no pictures", j);
        j = listing();
        addStrangers(j);
        row("unknown keys everywhere", j);
        j = listing();
        // This is 2^63 - 1, the upper end of the range; the row "id 2^63" below is the first value
        // past it.
        j["data"][0]["id"] = std::numeric_limits<qint64>::max();
        row("the largest id", j);
        j = listing();
        j["data"] = Json::array();
        row("an empty page", j);
    }
    void readableVariants()
    {
        QFETCH(QByteArray, reply);
        const Json j = Json::parse(reply.toStdString());
        QVERIFY(reads<ContentWaterfallModel>(j));
        Json plain = j;
        // Takes off the outermost unknown key only; those inside the posts stay and must be
        // ignored by the reader. Erasing a key that is absent does nothing, so the other rows pass
        // through unchanged.
        plain.erase("zz_unknown");
        // The empty page has no posts to walk, so for that row the reads() check above is the
        // whole test.
        for (Json& post : plain["data"]) {
            // What is written back is what the tables list.
            const ContentWaterfallData read = ContentWaterfallData::fromJson(post);
            QCOMPARE(ContentWaterfallData::fromJson(read.toJson()), read);
        }
    }

    // Each row spoils one place of a listing that otherwise reads, so a refusal can have no other
    // cause.
    void unreadableVariants_data()
    {
        QTest::addColumn<QByteArray>("reply");
        const auto row
            = [](const char* name, const Json& j) { QTest::newRow(name) << QByteArray::fromStdString(j.dump()); };
        Json j = listing();
        j["exdata"] = Json::object();
        row("exdata {}", j);
        j = listing();
        j["exdata"] = "";
        row("exdata text", j);
        j = listing();
        // Unlike exdata, the token of a listing may be neither null nor absent.
        j["token"] = nullptr;
        row("token null", j);
        j = listing();
        j.erase("token");
        row("token missing", j);
        j = listing();
        // Must be refused rather than cut down to 12.
        j["data"][0]["single_img_price"] = 12.5;
        row("price with a fraction", j);
        j = listing();
        j["data"][0]["group_img_price"] = "12";
        row("price as text", j);
        j = listing();
        // The value is whole, but it is stored as a real and serialised as 12.0, so it is still a
        // real after parsing. The reader goes by the type and not by the value.
        j["data"][0]["num_views"] = 12.0;
        row("count written as a real", j);
        j = listing();
        j["data"][1]["photo_location_info"]["latitude"] = 30.25;
        row("latitude a number", j);
        j = listing();
        // Numbers do not stand in for truth values: 1 is refused here and 0 in the next row.
        j["data"][0]["attach_picture"][0]["is_bought"] = 1;
        row("is_bought 1", j);
        j = listing();
        j["data"][0]["my_like_info"]["is_liked"] = 0;
        row("is_liked 0", j);
        j = listing();
        // 9223372036854775808 fits an unsigned 64-bit number but not a signed one; an unchecked
        // conversion would make it negative.
        j["data"][0]["id"] = std::uint64_t(1) << 63;
        row("id 2^63", j);
        j = listing();
        // An unchecked conversion to a signed number would turn this into -1.
        j["data"][0]["id"] = std::numeric_limits<std::uint64_t>::max();
        row("id 2^64-1", j);
        j = listing();
        // The first post is intact, yet the whole listing must be refused; the good post is not
        // returned alone.
        j["data"][1].erase("user_info");
        row("second post without user_info", j);
        j = listing();
        j["data"][1]["user_info"]["name"] = nullptr;
        row("author name null", j);
        j = listing();
        j["data"][0]["attach_picture"][0] = "https://b/o1.jpg";
        row("picture not an object", j);
        j = listing();
        j["data"] = listedPost(5001);
        row("data an object", j);
        j = listing();
        j["code"] = "0";
        row("code as text", j);
    }
    void unreadableVariants()
    {
        QFETCH(QByteArray, reply);
        QVERIFY(!reads<ContentWaterfallModel>(Json::parse(reply.toStdString())));
    }

    void theEditorsLoadIsAsStrict_data()
    {
        QTest::addColumn<QByteArray>("reply");
        const auto row
            = [](const char* name, const Json& j) { QTest::newRow(name) << QByteArray::fromStdString(j.dump()); };
        Json j = editing();
        j["data"]["attach_picture"][0].erase("size");
        row("picture without size", j);
        j = editing();
        // A truth value must not be taken for the number 1.
        j["data"]["role_code"] = true;
        row("role code a truth value", j);
        j = editing();
        // The reverse of the row "data an object" above: this model wants an object and refuses a
        // list.
        j["data"] = Json::array();
        row("data a list", j);
    }
    void theEditorsLoadIsAsStrict()
    {
        QFETCH(QByteArray, reply);
        QVERIFY(!reads<InitEditContentInfoModel>(Json::parse(reply.toStdString())));
    }

    void topicAndUserRowsAreStrict()
    {
        Json t = topics();
        t["data"][0]["num_views"] = "980";
        QVERIFY(!reads<ContentTopicListModel>(t));
        Json u = users();
        u["data"][0]["is_follow_me"] = 0;
        QVERIFY(!reads<SearchUserListModel>(u));
        // Starts from a fresh reply, because the mistyped is_follow_me would have the row refused
        // on its own.
        u = users();
        u["data"][0].erase("my_follow_updatetime");
        QVERIFY(!reads<SearchUserListModel>(u));
    }

    void aSingleIntegerFieldKeepsTheSignedRange()
    {
        Json j = Json::object();
        // Assigned in memory, this is held as a signed number, while the parsed "the largest id"
        // row holds the same value as an unsigned one. Both forms have to be accepted.
        j["n"] = std::numeric_limits<qint64>::max();
        QCOMPARE(JsonFields::requireInteger(j, "n"), std::numeric_limits<qint64>::max());
        j["n"] = std::uint64_t(1) << 63;
        QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonFields::requireInteger(j, "n"));
        j["n"] = std::numeric_limits<std::uint64_t>::max();
        QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonFields::requireInteger(j, "n"));
    }

    void diagnosticLines()
    {
        const ContentWaterfallData post = ContentWaterfallModel::fromJson(listing()).data.first();
        const QString line = post.toString();
        QVERIFY(line.startsWith(QStringLiteral("ContentWaterfallData(")));
        QVERIFY(line.contains(QStringLiteral("id: 5001")));
        QVERIFY(line.contains(QStringLiteral("title: 西湖晨雾")));
        // The nested records are part of the text too, and none of them may break the line.
        QVERIFY(!line.contains(QLatin1Char('\n')));
        QCOMPARE(post.myLikeInfo.toString(), QStringLiteral("MyLikeInfo(id: 4, isLiked: true)"));
        QCOMPARE(post.myFavoriteInfo.toString(), QStringLiteral("MyFavoriteInfo(id: 0, isFavorited: false)"));
        // Only the beginning is fixed here, so fields after the name can change without failing
        // the test.
        QVERIFY(post.userInfo.toString().startsWith(QStringLiteral("UserInfo(id: 10001, name: 沙盒")));
        const SearchUserListData user = SearchUserListModel::fromJson(users()).data.first();
        QVERIFY(user.toString().startsWith(QStringLiteral("SearchUserListData(id: 20001, name: 林小姐")));
    }

    // These records use camel case keys, unlike the server's replies with their underscores, and
    // the exact text pins both the names and their order.
    void localPictureRecordsUseCamelCaseInOrder()
    {
        ContentImageUrlData picture;
        picture.originalImageUrl = QStringLiteral("https://b/o.jpg");
        picture.compressedImageUrl = QStringLiteral("https://b/c.jpg");
        picture.originalImageSize = 2048;
        QCOMPARE(picture.toJson().dump(),
            std::string(R"({"originalImageUrl":"https://b/o.jpg","compressedImageUrl":"https://b/c.jpg",)"
                        R"("originalImageSize":2048})"));
        QCOMPARE(ContentImageUrlData::fromJson(picture.toJson()), picture);
        // The one content id fills both entranceContentId and originalContentId, and 12 becomes
        // the price.
        const ContentImgToSend entry = ContentImgToSend::of(picture, 5001, 12);
        QCOMPARE(entry.toJson().dump(),
            std::string(R"({"originalImageUrl":"https://b/o.jpg","compressedImageUrl":"https://b/c.jpg",)"
                        R"("originalImageSize":2048,"entranceContentId":5001,"originalContentId":5001,)"
                        R"("singleImgPrice":12})"));
    }
};

KOLVANE_TEST_CLASS(TestContentRecords)
#include "test_content_records.moc"
