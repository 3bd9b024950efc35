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
