#include "SuiteMain.h"
#include "models/common/JsonRecord.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
struct Inner {
    qint64 id = 0;
    static Inner fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const Inner&) const = default;
};

const JsonRecord<Inner>& innerTable()
{
    static const JsonRecord<Inner> t { JsonRecord<Inner>::required("id", &Inner::id) };
    return t;
}
Inner Inner::fromJson(const Json& j) { return innerTable().read(j); }
Json Inner::toJson() const { return innerTable().write(*this); }

struct Sample {
    QString name;
    qint64 count = 0;
    bool flag = false;
    double price = 0;
    QList<Inner> items;
    QString note;
    qint64 level = 0;
};

const JsonRecord<Sample>& sampleTable()
{
    using T = JsonRecord<Sample>;
    static const T t { T::required("name", &Sample::name), T::required("count", &Sample::count),
        T::required("flag", &Sample::flag), T::lenient("price", &Sample::price), T::required("items", &Sample::items),
        T::optional("note", &Sample::note), T::optional("level", &Sample::level, qint64 { 3 }) };
    return t;
}

Json full()
{
    return Json::parse(R"({"name":"a","count":2,"flag":true,"price":"12.5","items":[{"id":1}],"note":"n","level":5})");
}

bool refused(const Json& j)
{
    try {
        sampleTable().read(j);
    } catch (const JsonReadError&) {
        return true;
    }
    return false;
}
} // namespace

class TestJsonRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAndWritesInTableOrder()
    {
        Json shuffled = Json::parse(
            R"({"level":5,"items":[{"id":1}],"note":"n","flag":true,"name":"a","count":2,"price":"12.5"})");
        const Sample s = sampleTable().read(shuffled);
        QCOMPARE(s.name, QStringLiteral("a"));
        QCOMPARE(s.price, 12.5);
        QCOMPARE(s.items, (QList<Inner> { Inner { 1 } }));
        Json expected = full();
        expected["price"] = 12.5;
        QCOMPARE(QString::fromStdString(sampleTable().write(s).dump()), QString::fromStdString(expected.dump()));
    }

    void defaultsOfOptionalAndLenient()
    {
        Json j = full();
        j.erase("note");
        j["level"] = nullptr;
        j["price"] = "not a number";
        const Sample s = sampleTable().read(j);
        QCOMPARE(s.note, QString());
        QCOMPARE(s.level, 3);
        QCOMPARE(s.price, 0.0);
    }

    void refusesWhatDoesNotFit_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("required missing") << "name"
                                          << "";
        QTest::newRow("required null") << "name"
                                       << "null";
        QTest::newRow("integer as real") << "count"
                                         << "1.0";
        QTest::newRow("integer above 64-bit range") << "count"
                                                    << "9223372036854775808";
        QTest::newRow("0/1 is not a truth value") << "flag"
                                                  << "1";
        QTest::newRow("list element of another kind") << "items"
                                                      << R"([{"id":1},{"id":"2"}])";
        QTest::newRow("nested missing key") << "items"
                                            << R"([{}])";
        QTest::newRow("optional of another kind") << "note"
                                                  << "7";
        QTest::newRow("optional integer as text") << "level"
                                                  << "\"5\"";
    }
    void refusesWhatDoesNotFit()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Json j = full();
        if (value.isEmpty())
            j.erase(key.toStdString());
        else
            j[key.toStdString()] = Json::parse(value.toStdString());
        QVERIFY(refused(j));
    }

    void largestIntegersStayExact()
    {
        Json j = full();
        j["count"] = Json::parse("9223372036854775807");
        QCOMPARE(sampleTable().read(j).count, std::numeric_limits<qint64>::max());
        j["count"] = Json::parse("-9223372036854775808");
        QCOMPARE(sampleTable().read(j).count, std::numeric_limits<qint64>::min());
    }
};

KOLVANE_TEST_CLASS(TestJsonRecord)
#include "test_json_record.moc"
