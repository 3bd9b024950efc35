#include "SuiteMain.h"
#include "models/common/JsonFields.h"
#include "models/common/ResponseEnvelope.h"

#include <QTest>

using Json = nlohmann::ordered_json;

// The single-field readers and the lenient reply envelope keep to the same
// integer range as the records: a number past the signed 64-bit range is not
// an integer (it would otherwise come back negative).
class TestJsonFields : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void integersOfTheSigned64BitRange_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("largest") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
        QTest::newRow("2^63") << "9223372036854775808" << false << qint64(0);
        QTest::newRow("2^64-1") << "18446744073709551615" << false << qint64(0);
        QTest::newRow("real") << "1.0" << false << qint64(0);
        QTest::newRow("text") << "\"5\"" << false << qint64(0);
    }
    void integersOfTheSigned64BitRange()
    {
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        QFETCH(qint64, expected);
        Json object = Json::object();
        object["n"] = Json::parse(value.toStdString());

        bool threw = false;
        qint64 strict = 0;
        try {
            strict = JsonFields::requireInteger(object, "n");
        } catch (const JsonReadError&) {
            threw = true;
        }
        QCOMPARE(threw, !accepted);
        QCOMPARE(strict, expected);
        QCOMPARE(JsonFields::integer(object, "n"), expected);

        object["code"] = object["n"];
        const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(object);
        QVERIFY(envelope);
        QCOMPARE(envelope->hasCode, accepted);
        QCOMPARE(envelope->code, expected);
    }

    void envelopeReadsLeniently()
    {
        const Json reply = Json::parse(R"({"code":0,"data":{"a":1},"message":7,"time":"x","token":"t"})");
        const std::optional<ResponseEnvelope> e = ResponseEnvelope::read(reply);
        QVERIFY(e);
        QVERIFY(e->ok());
        QCOMPARE(QString::fromStdString(e->data.dump()), QStringLiteral(R"({"a":1})"));
        QVERIFY(e->exdata.is_null());
        QCOMPARE(e->message, QString());
        QCOMPARE(e->time, 0);
        QCOMPARE(e->token, QStringLiteral("t"));
        QVERIFY(!ResponseEnvelope::read(Json::array()));
        QVERIFY(!ResponseEnvelope::read(std::nullopt));
        QVERIFY(!ResponseEnvelope::read(Json::parse(R"({"code":"0"})"))->ok());
    }
};

KOLVANE_TEST_CLASS(TestJsonFields)
#include "test_json_fields.moc"
