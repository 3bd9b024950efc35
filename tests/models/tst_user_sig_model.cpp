/*
 * Checks that UserSigModel reads a complete reply, writes the same JSON back, and refuses a reply
 * with one key missing or of the wrong type. reply() builds the valid document, and each data row
 * damages one place in a fresh copy, so a row shows that this single fault is enough for
 * JsonReadError.
 */
#include "SuiteMain.h"
#include "models/common/JsonReadError.h"
#include "models/init/UserSigModel.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
Json reply()
{
    Json data = Json::object();
    data["sig"] = "sig-text";
    data["appid"] = 1400000001;
    Json j = Json::object();
    j["code"] = 0;
    j["data"] = data;
    j["exdata"] = nullptr;
    j["message"] = "success";
    j["time"] = 1700000000;
    j["token"] = "t";
    return j;
}
} // namespace

class TestUserSigModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAndWritesTheSameKeys()
    {
        const UserSigModel m = UserSigModel::fromJson(reply());
        QCOMPARE(m.data.sig, QStringLiteral("sig-text"));
        QCOMPARE(m.data.appid, 1400000001);
        QCOMPARE(m.token, QStringLiteral("t"));
        // ordered_json compares objects entry by entry in insertion order, so this also fails when
        // toJson() writes the right keys in another order.
        QVERIFY(m.toJson() == reply());
    }

    void everyKeyIsRequiredWithItsType_data()
    {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("value");
        QTest::newRow("code missing") << "/code" << "";
        QTest::newRow("code as text") << "/code" << "\"0\"";
        QTest::newRow("data missing") << "/data" << "";
        QTest::newRow("sig missing") << "/data/sig" << "";
        QTest::newRow("sig a number") << "/data/sig" << "5";
        QTest::newRow("appid as text") << "/data/appid" << "\"1400000001\"";
        QTest::newRow("exdata not null") << "/exdata" << "{}";
        QTest::newRow("exdata missing") << "/exdata" << "";
        QTest::newRow("message null") << "/message" << "null";
        QTest::newRow("time real") << "/time" << "1.5";
        QTest::newRow("token missing") << "/token" << "";
    }
    void everyKeyIsRequiredWithItsType()
    {
        QFETCH(QString, pointer);
        QFETCH(QString, value);
        Json j = reply();
        const Json::json_pointer at(pointer.toStdString());
        // An empty value removes the key; other values are parsed as JSON, so "5" becomes a
        // number. For /data/sig the parent is /data, for /code it is the document itself.
        if (value.isEmpty())
            j[at.parent_pointer()].erase(at.back());
        else
            j[at] = Json::parse(value.toStdString());
        QVERIFY_THROWS_EXCEPTION(JsonReadError, UserSigModel::fromJson(j));
    }
};

KOLVANE_GUILESS_TEST_CLASS(TestUserSigModel)
#include "tst_user_sig_model.moc"
