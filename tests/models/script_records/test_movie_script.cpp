#include "SuiteMain.h"
#include "models/common/JsonReadError.h"
#include "models/order/MovieScriptModel.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
Json fullShot()
{
    return Json::parse(
        "{\"camera_position\":\"平视\",\"duration\":\"3秒\",\"focal_length\":\"35mm\",\"relation_id\":"
        "31, \"script_id\":71,\"light_image_list\":[{\"image_url\":\"https://a/l.jpg\",\"sort\":1}]"
        ",\"notes\":\"说明\", \"posture_image_list\":[],\"reference_image_list\":[{\"image_url\":\"ht"
        "tps://a/r2.jpg\",\"sort\":2}, {\"image_url\":\"https://a/r1.jpg\",\"sort\":1}],\"scene_ima"
        "ge_list\":[],\"shooting_scale\":\"特写\",\"movement\":\"固定\", \"music\":\"\",\"dialog\":\"你好"
        "\",\"external_link\":\"https://example.com/\",\"sort\":4}");
}

QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

Json envelope(const Json& data)
{
    Json e = Json::object();
    e["code"] = 0;
    e["data"] = data;
    e["exdata"] = nullptr;
    e["message"] = "success";
    e["time"] = 1700000000;
    e["token"] = "tok";
    return e;
}
} // namespace

class TestMovieScriptRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesSixteenKeysInTableOrder()
    {
        const Json written = MovieScriptData::fromJson(fullShot()).toJson();
        QCOMPARE(keysOf(written),
            QStringList({ "camera_position", "duration", "focal_length", "relation_id", "script_id", "light_image_list",
                "notes", "posture_image_list", "reference_image_list", "scene_image_list", "shooting_scale", "movement",
                "music", "dialog", "external_link", "sort" }));
        QVERIFY(written == fullShot());
        QCOMPARE(keysOf(written["reference_image_list"][0]), QStringList({ "image_url", "sort" }));
    }

    // Absent and empty texts stay apart both ways.
    void textsKeepAbsentAndEmptyApart_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("value");
        QTest::newRow("missing") << "missing" << false << QString();
        QTest::newRow("null") << "null" << false << QString();
        QTest::newRow("empty") << "empty" << true << QString();
        QTest::newRow("text") << "text" << true << QStringLiteral("85mm");
    }
    void textsKeepAbsentAndEmptyApart()
    {
        QFETCH(QString, form);
        QFETCH(bool, present);
        QFETCH(QString, value);
        Json json = fullShot();
        for (const char* key : { "focal_length", "notes", "dialog", "external_link" }) {
            if (form == "missing")
                json.erase(key);
            else if (form == "null")
                json[key] = nullptr;
            else
                json[key] = value.toStdString();
        }
        const MovieScriptData shot = MovieScriptData::fromJson(json);
        QCOMPARE(shot.focalLength.has_value(), present);
        QCOMPARE(shot.dialog.has_value(), present);
        if (present)
            QCOMPARE(*shot.notes, value);
        QVERIFY(!shot.isSelected);
        const Json written = shot.toJson();
        QCOMPARE(written.size(), std::size_t(16));
        for (const char* key : { "focal_length", "notes", "dialog", "external_link" }) {
            if (present)
                QCOMPARE(QString::fromStdString(written[key].get<std::string>()), value);
            else
                QVERIFY(written[key].is_null());
        }
        QCOMPARE(MovieScriptData::fromJson(written), shot);
    }

    void emptyListsAreWrittenAsEmptyArrays()
    {
        Json json = fullShot();
        for (const char* key : { "light_image_list", "posture_image_list", "reference_image_list", "scene_image_list" })
            json[key] = Json::array();
        const Json written = MovieScriptData::fromJson(json).toJson();
        for (const char* key : { "light_image_list", "posture_image_list", "reference_image_list", "scene_image_list" })
            QVERIFY(written[key] == Json::array());
    }

    void unreadableShots_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // JSON text; "" removes the key
        QTest::newRow("missing sort") << "sort"
                                      << "";
        QTest::newRow("null sort") << "sort"
                                   << "null";
        QTest::newRow("missing script id") << "script_id"
                                           << "";
        QTest::newRow("text relation id") << "relation_id"
                                          << "\"31\"";
        QTest::newRow("null list") << "scene_image_list"
                                   << "null";
        QTest::newRow("number as text") << "notes"
                                        << "5";
        QTest::newRow("picture without sort") << "light_image_list"
                                              << "[{\"image_url\":\"https://a/l.jpg\"}]";
    }
    void unreadableShots()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Json json = fullShot();
        if (value.isEmpty())
            json.erase(key.toStdString());
        else
            json[key.toStdString()] = Json::parse(value.toStdString());
        QVERIFY_THROWS_EXCEPTION(JsonReadError, MovieScriptData::fromJson(json));
    }

    void envelopeIsReadStrictly_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("readable");
        QTest::newRow("as sent") << ""
                                 << "" << true;
        QTest::newRow("non-null exdata") << "exdata"
                                         << "{}" << false;
        QTest::newRow("null token") << "token"
                                    << "null" << false;
        QTest::newRow("missing message") << "message"
                                         << "" << false;
        QTest::newRow("data not a list") << "data"
                                         << "{}" << false;
        QTest::newRow("non-zero code") << "code"
                                       << "5" << true;
    }
    void envelopeIsReadStrictly()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, readable);
        Json json = envelope(Json::array({ fullShot() }));
        if (!key.isEmpty()) {
            if (value.isEmpty())
                json.erase(key.toStdString());
            else
                json[key.toStdString()] = Json::parse(value.toStdString());
        }
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(JsonReadError, MovieScriptModel::fromJson(json));
            return;
        }
        const MovieScriptModel model = MovieScriptModel::fromJson(json);
        QCOMPARE(model.data.size(), 1);
        QVERIFY(model.toJson() == json);
    }

    void picturesSortStably()
    {
        Json json = fullShot();
        json["scene_image_list"] = Json::parse("[{\"image_url\":\"b\",\"sort\":2},{\"image_url\":\"a1\",\"sort\":1},"
                                               "{\"image_url\":\"a2\",\"sort\":1}]");
        MovieScriptData shot = MovieScriptData::fromJson(json);
        shot.sortPictures();
        QCOMPARE(shot.sceneImageList.at(0).imageUrl, QStringLiteral("a1"));
        QCOMPARE(shot.sceneImageList.at(1).imageUrl, QStringLiteral("a2"));
        QCOMPARE(shot.sceneImageList.at(2).imageUrl, QStringLiteral("b"));
        QCOMPARE(shot.referenceImageList.at(0).imageUrl, QStringLiteral("https://a/r1.jpg"));
    }
};

KOLVANE_TEST_CLASS(TestMovieScriptRecords)
#include "test_movie_script.moc"
