#include "PlatformDouble.h"
#include "SuiteMain.h"
#include "models/common/JsonReadError.h"
#include "models/user/MyUserInfoModel.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
Json profile() { return PlatformDouble::sampleUserProfile(); }

Json envelopeOf(const Json& data)
{
    return Json { { "code", 0 }, { "data", data }, { "exdata", nullptr }, { "message", "" }, { "time", 1700000000 },
        { "token", "tok" } };
}

QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    return keys;
}

bool throwsOnRead(const Json& data)
{
    try {
        MyUserInfoData::fromJson(data);
    } catch (const JsonReadError&) {
        return true;
    }
    return false;
}
} // namespace

class TestMyUserInfo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAProfile()
    {
        const MyUserInfoData d = MyUserInfoData::fromJson(profile());
        QCOMPARE(d.name, QStringLiteral("沙盒摄影师"));
        QCOMPARE(d.style, QStringLiteral("日系"));
        QCOMPARE(d.mbti, QStringLiteral("INFP"));
        QCOMPARE(d.cloudSpaceQuota, 10737418240LL);
        QCOMPARE(d.chapters.size(), 2);
        QCOMPARE(d.chapters.at(1), (Chapters { 2, QStringLiteral("街拍") }));
        QCOMPARE(d.notificationSettings.notificationSettingsId, 7001);
        QVERIFY(!d.notificationSettings.favoritesNotification);
        QCOMPARE(d.trueBirthday, 631152000);
    }

    void writesItsKeysInOrder()
    {
        const Json original = profile();
        const MyUserInfoData d = MyUserInfoData::fromJson(original);
        const Json written = d.toJson();
        QCOMPARE(keysOf(written), keysOf(original));
        QCOMPARE(keysOf(written["notification_settings"]), keysOf(original["notification_settings"]));
        QCOMPARE(
            QString::fromStdString(written["chapters"].dump()), QString::fromStdString(original["chapters"].dump()));
        QVERIFY(written["recent_qez_judge"].is_number_float());
        QCOMPARE(MyUserInfoData::fromJson(written), d);
    }

    void newerKeysHaveDefaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("asNull");
        QTest::addColumn<QString>("expected");
        const QList<QPair<QString, QString>> keys { { "equipment_info", "\"\"" }, { "equipment_value", "\"\"" },
            { "mbti", "\"\"" }, { "is_jury", "false" }, { "jury_type", "0" }, { "accum_qez_buy", "0" },
            { "accum_model_buy", "0" }, { "accum_activity_buy", "0" }, { "is_overdue", "false" },
            { "last_overdue_time", "0" }, { "cloud_space_quota", "0" }, { "allow_model_archive", "false" },
            { "is_realname_verified", "false" }, { "background_img_url", "\"\"" } };
        for (const auto& [key, expected] : keys) {
            QTest::addRow("%s missing", qPrintable(key)) << key << false << expected;
            QTest::addRow("%s null", qPrintable(key)) << key << true << expected;
        }
    }
    void newerKeysHaveDefaults()
    {
        QFETCH(QString, key);
        QFETCH(bool, asNull);
        QFETCH(QString, expected);
        Json data = profile();
        data["is_overdue"] = true;
        data["is_jury"] = true;
        if (asNull)
            data[key.toStdString()] = nullptr;
        else
            data.erase(key.toStdString());
        const Json written = MyUserInfoData::fromJson(data).toJson();
        QCOMPARE(QString::fromStdString(written[key.toStdString()].dump()), expected);
    }

    void recentJudgementsAreLenient_data()
    {
        QTest::addColumn<QString>("value"); // JSON text; empty: the key is missing
        QTest::addColumn<double>("expected");
        QTest::newRow("numeric text") << "\"4.5\"" << 4.5;
        QTest::newRow("integer") << "4" << 4.0;
        QTest::newRow("real") << "3.75" << 3.75;
        QTest::newRow("padded text") << "\" 2.5 \"" << 2.5;
        QTest::newRow("missing") << "" << 0.0;
        QTest::newRow("null") << "null" << 0.0;
        QTest::newRow("word") << "\"good\"" << 0.0;
        QTest::newRow("truth value") << "true" << 0.0;
        QTest::newRow("list") << "[4]" << 0.0;
    }
    void recentJudgementsAreLenient()
    {
        QFETCH(QString, value);
        QFETCH(double, expected);
        for (const char* key : { "recent_qez_judge", "recent_model_judge", "recent_activity_judge" }) {
            Json data = profile();
            if (value.isEmpty())
                data.erase(key);
            else
                data[key] = Json::parse(value.toStdString());
            const Json written = MyUserInfoData::fromJson(data).toJson();
            QCOMPARE(written[key].get<double>(), expected);
        }
    }

    void requiredKeysAreStrict_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // JSON text; empty: the key is missing
        const QStringList required { "accum_buy", "accum_sell", "avatar_url", "watermark_url", "birthday", "chapters",
            "createtime", "education", "email", "gender", "intro", "location", "name", "num_contents", "num_fans",
            "num_follows", "num_received_comments", "num_received_favorites", "num_received_forwards",
            "num_received_likes", "num_unread_comments", "num_unread_favorites", "num_unread_fans", "num_unread_likes",
            "phone", "status", "work", "allow_recommend", "identity_verification", "notification_settings", "style",
            "true_birthday" };
        for (const QString& key : required) {
            QTest::addRow("%s missing", qPrintable(key)) << key << QString();
            QTest::addRow("%s null", qPrintable(key)) << key << QStringLiteral("null");
        }
        QTest::newRow("text as number") << "name"
                                        << "7";
        QTest::newRow("integer as text") << "accum_buy"
                                         << "\"3\"";
        QTest::newRow("integer as real") << "gender"
                                         << "1.0";
        QTest::newRow("flag as integer") << "allow_recommend"
                                         << "1";
        QTest::newRow("chapters as object") << "chapters"
                                            << "{}";
        QTest::newRow("chapter without title") << "chapters"
                                               << "[{\"id\": 1}]";
        QTest::newRow("chapter id as text") << "chapters"
                                            << "[{\"id\": \"1\", \"title\": \"a\"}]";
        QTest::newRow("settings as list") << "notification_settings"
                                          << "[]";
        QTest::newRow("setting missing")
            << "notification_settings"
            << "{\"chat_notification\": true, \"comment_notification\": true, \"fans_notification\": true,"
               " \"favorites_notification\": true, \"likes_notification\": true}";
        QTest::newRow("newer text of another type") << "mbti"
                                                    << "5";
        QTest::newRow("newer flag of another type") << "is_overdue"
                                                    << "\"true\"";
        QTest::newRow("newer integer of another type") << "cloud_space_quota"
                                                       << "\"1024\"";
    }
    void requiredKeysAreStrict()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Json data = profile();
        if (value.isEmpty())
            data.erase(key.toStdString());
        else
            data[key.toStdString()] = Json::parse(value.toStdString());
        QVERIFY(throwsOnRead(data));
    }

    void emptyChaptersReadAsAnEmptyList()
    {
        Json data = profile();
        data["chapters"] = Json::array();
        QVERIFY(MyUserInfoData::fromJson(data).chapters.isEmpty());
    }

    void envelopeIsStrict_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // JSON text; empty: the key is missing
        QTest::addColumn<bool>("reads");
        QTest::newRow("as the platform sends it") << "exdata"
                                                  << "null" << true;
        QTest::newRow("exdata set") << "exdata"
                                    << "\"x\"" << false;
        QTest::newRow("exdata empty object") << "exdata"
                                             << "{}" << false;
        QTest::newRow("exdata missing") << "exdata"
                                        << "" << false;
        QTest::newRow("token missing") << "token"
                                       << "" << false;
        QTest::newRow("token null") << "token"
                                    << "null" << false;
        QTest::newRow("message missing") << "message"
                                         << "" << false;
        QTest::newRow("time as text") << "time"
                                      << "\"1\"" << false;
        QTest::newRow("code missing") << "code"
                                      << "" << false;
        QTest::newRow("data null") << "data"
                                   << "null" << false;
    }
    void envelopeIsStrict()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, reads);
        Json reply = envelopeOf(profile());
        if (value.isEmpty())
            reply.erase(key.toStdString());
        else
            reply[key.toStdString()] = Json::parse(value.toStdString());
        bool read = true;
        try {
            const MyUserInfoModel model = MyUserInfoModel::fromJson(reply);
            QCOMPARE(model.token, QStringLiteral("tok"));
            QCOMPARE(model.data.name, QStringLiteral("沙盒摄影师"));
        } catch (const JsonReadError&) {
            read = false;
        }
        QCOMPARE(read, reads);
    }

    void envelopeWritesExdataAsNull()
    {
        const Json written = MyUserInfoModel::fromJson(envelopeOf(profile())).toJson();
        QCOMPARE(keysOf(written), (QStringList { "code", "data", "exdata", "message", "time", "token" }));
        QVERIFY(written["exdata"].is_null());
        QCOMPARE(written["time"].get<qint64>(), 1700000000);
    }
};

KOLVANE_TEST_CLASS(TestMyUserInfo)
#include "tst_my_user_info.moc"
