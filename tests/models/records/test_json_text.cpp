#include "SuiteMain.h"
#include "models/common/JsonFields.h"
#include "models/common/JsonReadError.h"
#include "platform/json/JsonText.h"

#include <QTest>

namespace {
QByteArray nested(int depth, char open = '[', char close = ']', const QByteArray& inside = {})
{
    return QByteArray(depth, open) + inside + QByteArray(depth, close);
}

QByteArray nestedObjects(int depth)
{
    QByteArray text = "1";
    for (int i = 0; i < depth; ++i)
        text = "{\"a\":" + text + "}";
    return text;
}
} // namespace

// JSON from outside is refused past a nesting depth, like malformed text:
// a value nested thousands deep would overflow the stack when copied.
class TestJsonText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nestingPastTheLimitIsMalformed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("read");
        const int limit = JsonText::MaxDepth;
        QTest::newRow("arrays at the limit") << nested(limit) << true;
        QTest::newRow("arrays past the limit") << nested(limit + 1) << false;
        QTest::newRow("objects at the limit") << nestedObjects(limit) << true;
        QTest::newRow("objects past the limit") << nestedObjects(limit + 1) << false;
        QTest::newRow("12,000 arrays") << nested(12000) << false;
        QTest::newRow("unclosed, past the limit") << QByteArray(limit + 1, '[') << false;
        QTest::newRow("brackets inside a string") << "[\"" + QByteArray(20000, '[') + "\"]" << true;
        QTest::newRow("an escaped quote keeps the string open") << "[\"\\\"" + QByteArray(20000, '{') + "\"]" << true;
        QTest::newRow("deep after a string") << "[\"]\"," + nested(limit) + "]" << false;
        QTest::newRow("wide, not deep") << "[" + QByteArray("[1],").repeated(5000) + "[1]]" << true;
        QTest::newRow("malformed") << QByteArray("{\"a\":") << false;
    }
    void nestingPastTheLimitIsMalformed()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, read);
        const std::optional<nlohmann::ordered_json> value = JsonText::read(text);
        QCOMPARE(value.has_value(), read);
        if (value) {
            const nlohmann::ordered_json copy = *value;
            QVERIFY(copy == *value);
        }
        QCOMPARE(JsonText::read<nlohmann::json>(text).has_value(), read);
    }

    // An integer that does not fit the type it is read into is no integer:
    // the parser's own conversion would wrap it.
    void anIntegerIsReadOnlyWhenItFits_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("asInt64");
        QTest::addColumn<bool>("asInt");
        QTest::addColumn<bool>("asUnsigned");
        QTest::newRow("0") << QByteArray("0") << true << true << true;
        QTest::newRow("-1") << QByteArray("-1") << true << true << false;
        QTest::newRow("2^31 - 1") << QByteArray("2147483647") << true << true << true;
        QTest::newRow("2^31") << QByteArray("2147483648") << true << false << true;
        QTest::newRow("2^32") << QByteArray("4294967296") << true << false << false;
        QTest::newRow("2^63 - 1") << QByteArray("9223372036854775807") << true << false << false;
        QTest::newRow("2^63") << QByteArray("9223372036854775808") << false << false << false;
        QTest::newRow("2^64 - 1") << QByteArray("18446744073709551615") << false << false << false;
        QTest::newRow("-2^63") << QByteArray("-9223372036854775808") << true << false << false;
        QTest::newRow("a real") << QByteArray("1.0") << false << false << false;
        QTest::newRow("text") << QByteArray("\"1\"") << false << false << false;
    }
    void anIntegerIsReadOnlyWhenItFits()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, asInt64);
        QFETCH(bool, asInt);
        QFETCH(bool, asUnsigned);
        const nlohmann::ordered_json value = *JsonText::read(text);
        QCOMPARE(JsonText::integer<qint64>(value).has_value(), asInt64);
        QCOMPARE(JsonText::integer<int>(value).has_value(), asInt);
        QCOMPARE(JsonText::integer<quint32>(value).has_value(), asUnsigned);
        if (asInt64)
            QCOMPARE(QByteArray::number(*JsonText::integer<qint64>(value)), text);
    }

    // Stored records are read through the record reader, which refuses the
    // same way it refuses any text that is not JSON.
    void theRecordReaderRefusesDeepText()
    {
        QVERIFY(JsonFields::fromText(QString::fromLatin1(nested(JsonText::MaxDepth))).is_array());
        QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonFields::fromText(QString::fromLatin1(nested(20000))));
    }
};

KOLVANE_TEST_CLASS(TestJsonText)

#include "test_json_text.moc"
