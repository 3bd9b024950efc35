#include "AppConfigEndpoint.h"
#include "SuiteMain.h"
#include "models/common/JsonReadError.h"
#include "models/init/AppConfigData.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
Json serverConfig()
{
    Json j = AppConfigEndpoint::sample(QStringLiteral("salt-1"), QStringLiteral("https://ref.example/"), 1400000001);
    j["CreatorPortion"] = 0.3;
    j["DistributorPortion"] = 1;
    j["AllowPay"] = true;
    return j;
}
} // namespace

class TestAppConfigData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheServerForm()
    {
        const AppConfigData c = AppConfigData::fromJson(serverConfig());
        QCOMPARE(c.Encrypt, QStringLiteral("salt-1"));
        QCOMPARE(c.CdnReferer, QStringLiteral("https://ref.example/"));
        QCOMPARE(c.TximAppId, QStringLiteral("1400000001"));
        QCOMPARE(c.AssistantPrice, 12.5);
        QCOMPARE(c.CreatorPortion, 0.3);
        QCOMPARE(c.DistributorPortion, 1.0);
        QCOMPARE(c.CloudPricePerGB, 5);
        QVERIFY(c.AllowPay);
    }

    void realsAreLenient_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("number") << "12.5" << 12.5;
        QTest::newRow("text") << "\"12.5\"" << 12.5;
        QTest::newRow("not a number") << "\"twelve\"" << 0.0;
        QTest::newRow("null") << "null" << 0.0;
        QTest::newRow("missing") << "" << 0.0;
    }
    void realsAreLenient()
    {
        QFETCH(QString, value);
        QFETCH(double, expected);
        Json j = serverConfig();
        if (value.isEmpty())
            j.erase("AssistantPrice");
        else
            j["AssistantPrice"] = Json::parse(value.toStdString());
        const AppConfigData c = AppConfigData::fromJson(j);
        QCOMPARE(c.AssistantPrice, expected);
        QVERIFY(c.toJson()["AssistantPrice"].is_number_float());
        QCOMPARE(c.toJson()["AssistantPrice"].get<double>(), expected);
    }

    void aMissingOrMistypedRequiredKeyFailsTheRecord_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("AllowPay missing") << "AllowPay" << "";
        QTest::newRow("AllowPay as text") << "AllowPay" << "\"true\"";
        QTest::newRow("CloudPricePerGB real") << "CloudPricePerGB" << "5.0";
        QTest::newRow("Encrypt missing") << "Encrypt" << "";
        QTest::newRow("TximAppId number") << "TximAppId" << "1400000001";
        QTest::newRow("BaiduDiskAppSecret null") << "BaiduDiskAppSecret" << "null";
    }
    void aMissingOrMistypedRequiredKeyFailsTheRecord()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Json j = serverConfig();
        if (value.isEmpty())
            j.erase(key.toStdString());
        else
            j[key.toStdString()] = Json::parse(value.toStdString());
        QVERIFY_THROWS_EXCEPTION(JsonReadError, AppConfigData::fromJson(j));
    }

    void theSavedFormReadsBackInOrder()
    {
        const AppConfigData c = AppConfigData::fromJson(serverConfig());
        const Json saved = c.toJson();
        QCOMPARE(saved.size(), size_t(23));
        QCOMPARE(QString::fromStdString(saved.begin().key()), QStringLiteral("AMapAndroidKey"));
        QCOMPARE(QString::fromStdString((--saved.end()).key()), QStringLiteral("BaiduDiskAppSecret"));
        QVERIFY(AppConfigData::fromMap(Json::parse(saved.dump())) == c);
    }
};

KOLVANE_GUILESS_TEST_CLASS(TestAppConfigData)
#include "tst_app_config_data.moc"
