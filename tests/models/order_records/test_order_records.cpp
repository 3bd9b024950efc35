/*
 * Checks that the order models read replies strictly and write them back with the same keys in the
 * same order. Small helpers build well-formed replies, and the tests alter copies of them, one
 * detail at a time, to see whether reading throws. Round trips compare dumped text, which works as
 * an order check because ordered_json keeps keys as they were inserted. Data-driven tests carry
 * JSON source text in their tables and parse it before putting it into a reply.
 */
#include "OrdersEndpoint.h"
#include "SuiteMain.h"
#include "models/order/ManageOrderListModel.h"
#include "models/order/OnlyOrderPhaseModel.h"
#include "models/order/RefinedPicListModel.h"
#include "models/order/ServiceLimitModel.h"
#include "models/order/SimpleOrderInfoModel.h"

#include <QSignalSpy>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
// Only JsonReadError counts as a refusal. Another exception leaves this helper, so a failure of a
// different kind is not mistaken for a strict read.
template <class R> bool malformed(const Json& j)
{
    try {
        R::fromJson(j);
    } catch (const JsonReadError&) {
        return true;
    }
    return false;
}

// Each inner pair starting with a string makes nlohmann build an object rather than an array. Keys
// stand in the order the models write them, since the round trips compare this text.
Json envelope(const Json& data)
{
    return Json { { "code", 0 }, { "data", data }, { "exdata", nullptr }, { "message", "" }, { "time", 1767225600 },
        { "token", "tok" } };
}

Json row() { return OrdersEndpoint::sampleRow(7, 10001, 10002); }

Json summary() { return OrdersEndpoint::summaryOf(row()); }

// The chosen mark starts at 1, so a test that sets it to 0 makes a real change.
Json refined()
{
    return Json { { "id", 5 }, { "name", "/apps/Ostrela/7_买家/原图/已精修/a.jpg" }, { "size", 2048 },
        { "createtime", 1767225600 }, { "updatetime", 1767229200 }, { "url", "https://x.example/a.jpg" },
        { "compressed_img_url", "https://x.example/a-s.jpg" }, { "contrast_img_url", "" }, { "is_multi_chosen", 1 },
        { "enable_display", true }, { "is_life_photo", false } };
}

// Gives the keys in stored order, so it serves for counting them and for checking their sequence.
QStringList keysOf(const Json& j)
{
    QStringList keys;
    for (const auto& [key, value] : j.items())
        keys.append(QString::fromStdString(key));
    return keys;
}

// A value of another kind than the one the key holds.
Json otherKind(const Json& v)
{
    // Text becomes a number and everything else becomes text, so the result differs in kind from
    // the input: an id of 7 turns into "12", and a name turns into 12.
    if (v.is_string())
        return 12;
    return "12";
}
} // namespace

// The order records read strictly and write back in the platform's key order.
class TestOrderRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anOrderRowRoundTripsInKeyOrder()
    {
        Json j = row();
        j["total_price"] = "1280.5";
        j["vote_info"] = Json { { "id", 1 }, { "refund", "10" }, { "support_buyer_count", 2 },
            { "total_vote_count", 3 }, { "updatetime", 4 } };
        const ManageOrderData order = ManageOrderData::fromJson(j);
        QCOMPARE(order.totalPrice, 1280.5);
        QVERIFY(order.voteInfo);
        QCOMPARE(order.voteInfo->supportBuyerCount, 2);
        // The count covers top-level keys, with vote_info among them because this row has a vote.
        QCOMPARE(keysOf(order.toJson()).size(), 31);
        Json expected = j;
        // Prices come in as text but go out as numbers. Assigning to an existing key keeps its
        // place in ordered_json, so the dump comparison still checks the key order.
        expected["total_price"] = 1280.5;
        expected["refund"] = 0.0;
        QCOMPARE(QString::fromStdString(order.toJson().dump()), QString::fromStdString(expected.dump()));
    }

    void pricesArriveAsText_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<double>("price");
        QTest::newRow("decimal") << R"("1280.5")" << true << 1280.5;
        QTest::newRow("spaces and sign") << R"(" -12.25 ")" << true << -12.25;
        QTest::newRow("exponent") << R"("1e3")" << true << 1000.0;
        QTest::newRow("empty") << R"("")" << true << 0.0;
        // Text that is no usable number reads as 0 and is not refused. Strictness here concerns
        // the kind of the JSON value, not what the text says.
        QTest::newRow("a word") << R"("面议")" << true << 0.0;
        QTest::newRow("not finite") << R"("inf")" << true << 0.0;
        QTest::newRow("a JSON number") << "1280.5" << false << 0.0;
        QTest::newRow("null") << "null" << false << 0.0;
    }
    void pricesArriveAsText()
    {
        QFETCH(QString, json);
        QFETCH(bool, readable);
        QFETCH(double, price);
        for (const char* key : { "total_price", "refund" }) {
            Json j = row();
            // The cell is JSON source, so its inner quotes decide the kind: "1280.5" with quotes
            // parses to a string and is readable, while bare 1280.5 parses to a number and is
            // refused.
            j[key] = Json::parse(json.toStdString());
            QCOMPARE(!malformed<ManageOrderData>(j), readable);
            // Reading a refused row again below would throw out of the test.
            if (!readable)
                continue;
            const ManageOrderData order = ManageOrderData::fromJson(j);
            QCOMPARE(std::string(key) == "total_price" ? order.totalPrice : order.refund, price);
            // The price is written as a number even when it arrived as text: "1e3" comes back as
            // 1000.0, and an empty text as 0.0.
            QVERIFY(order.toJson()[key] == Json(price));
        }
    }

    void everyOrderKeyIsRequired()
    {
        // items() refers to the object it is called on, so the row needs a name that outlives the
        // loop. Each case changes a fresh copy and therefore carries a single fault.
        const Json full = row();
        for (const auto& [key, value] : full.items()) {
            // The vote may be absent or null, so the erase and null checks below would fail for
            // it.
            if (key == "vote_info")
                continue;
            Json missing = full;
            missing.erase(key);
            QVERIFY2(malformed<ManageOrderData>(missing), key.c_str());
            Json null = full;
            null[key] = nullptr;
            QVERIFY2(malformed<ManageOrderData>(null), key.c_str());
            Json mistyped = full;
            mistyped[key] = otherKind(value);
            QVERIFY2(malformed<ManageOrderData>(mistyped), key.c_str());
        }
    }

    void theVoteIsOptionalButStrict_data()
    {
        QTest::addColumn<QString>("json"); // empty: the key is absent
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("hasVote");
        QTest::newRow("absent") << "" << true << false;
        QTest::newRow("null") << "null" << true << false;
        QTest::newRow("complete")
            << R"({"id":1,"refund":"0","support_buyer_count":1,"total_vote_count":2,"updatetime":3})" << true << true;
        QTest::newRow("without support_buyer_count")
            << R"({"id":1,"refund":"0","total_vote_count":2,"updatetime":3})" << false << false;
        QTest::newRow("a text") << R"("none")" << false << false;
    }
    void theVoteIsOptionalButStrict()
    {
        QFETCH(QString, json);
        QFETCH(bool, readable);
        QFETCH(bool, hasVote);
        Json j = row();
        // An empty cell cannot be parsed as JSON, so it stands for removing the key. An explicit
        // null is a separate row, though both read as no vote.
        if (json.isEmpty())
            j.erase("vote_info");
        else
            j["vote_info"] = Json::parse(json.toStdString());
        QCOMPARE(!malformed<ManageOrderData>(j), readable);
        if (readable)
            QCOMPARE(ManageOrderData::fromJson(j).voteInfo.has_value(), hasVote);
    }

    void theEnvelopeIsStrict_data()
    {
        // A change is a small instruction: empty leaves the envelope as it is, "-token" removes
        // that key, and "token=null" sets it to the JSON after the equals sign.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("readable");
        QTest::newRow("as sent") << "" << true;
        // A missing exdata is accepted like a null one, whereas a missing token or message is
        // refused.
        QTest::newRow("exdata absent") << "-exdata" << true;
        QTest::newRow("exdata set") << "exdata=\"x\"" << false;
        QTest::newRow("exdata an empty object") << "exdata={}" << false;
        QTest::newRow("token absent") << "-token" << false;
        QTest::newRow("token null") << "token=null" << false;
        QTest::newRow("message absent") << "-message" << false;
        QTest::newRow("code as text") << "code=\"0\"" << false;
        QTest::newRow("time as real") << "time=1.5" << false;
        QTest::newRow("data an object") << "data={}" << false;
        QTest::newRow("an element not an object") << "data=[1]" << false;
        // One bad element makes the whole list fail; it is not skipped.
        QTest::newRow("a malformed element") << "data=[{\"id\":1}]" << false;
    }
    void theEnvelopeIsStrict()
    {
        QFETCH(QString, change);
        QFETCH(bool, readable);
        Json j = envelope(Json::array({ row(), row() }));
        if (change.startsWith(QLatin1Char('-'))) {
            j.erase(change.mid(1).toStdString());
        } else if (!change.isEmpty()) {
            const QString key = change.section(QLatin1Char('='), 0, 0);
            // Section 1 runs to the end of the text, so the value would keep further equals signs.
            // For "time=1.5" the key is time and the parsed value is the number 1.5.
            j[key.toStdString()] = Json::parse(change.section(QLatin1Char('='), 1).toStdString());
        }
        QCOMPARE(!malformed<ManageOrderListModel>(j), readable);
    }

    void listsKeepTheirOrderAndMayBeEmpty()
    {
        Json second = row();
        // The differing id tells the two rows apart, so finding 8 at index 1 shows that the order
        // was kept.
        second["id"] = 8;
        const ManageOrderListModel model = ManageOrderListModel::fromJson(envelope(Json::array({ row(), second })));
        QCOMPARE(model.data.size(), 2);
        QCOMPARE(model.data.at(1).id, 8);
        QCOMPARE(model.token, QStringLiteral("tok"));
        QVERIFY(ManageOrderListModel::fromJson(envelope(Json::array())).data.isEmpty());

        Json withoutExdata = envelope(Json::array());
        withoutExdata.erase("exdata");
        // An exdata that was absent on reading is written as null, in third place, so the output
        // has all six keys whatever the input left out.
        const Json written = ManageOrderListModel::fromJson(withoutExdata).toJson();
        QCOMPARE(keysOf(written), (QStringList { "code", "data", "exdata", "message", "time", "token" }));
        QVERIFY(written["exdata"].is_null());
    }

    void theSummaryRoundTrips()
    {
        const Json j = summary();
        const SimpleOrderInfoModel model = SimpleOrderInfoModel::fromJson(envelope(j));
        QCOMPARE(model.data.buyerId, 10001);
        QCOMPARE(model.data.goodsTypeId, 1);
        QCOMPARE(model.data.buyerPhaseInfo.buyerPhaseSort, 5);
        QCOMPARE(keysOf(model.data.toJson()).size(), 36);
        // Comparing the whole model covers the envelope as well as the summary, including the null
        // exdata and the key order.
        QCOMPARE(QString::fromStdString(model.toJson().dump()), QString::fromStdString(envelope(j).dump()));
    }

    void everySummaryKeyIsRequired()
    {
        const Json full = summary();
        for (const auto& [key, value] : full.items()) {
            Json missing = full;
            missing.erase(key);
            QVERIFY2(malformed<SimpleOrderInfoData>(missing), key.c_str());
            Json mistyped = full;
            mistyped[key] = otherKind(value);
            QVERIFY2(malformed<SimpleOrderInfoData>(mistyped), key.c_str());
        }
        for (const char* side : { "buyer", "seller" }) {
            Json j = full;
            // The loop above reaches top-level keys only, so this one removes a nested key: for
            // "buyer" it erases buyer_route from buyer_phase_info. The outer object stays present,
            // and reading must still fail.
            j[std::string(side) + "_phase_info"].erase(std::string(side) + "_route");
            QVERIFY2(malformed<SimpleOrderInfoData>(j), side);
        }
        // A refusal carries no order.
        QVERIFY(malformed<SimpleOrderInfoModel>(envelope(nullptr)));
    }

    // Absent, null and 0 all read as 0, so a reader of the record cannot tell them apart. A text
    // is refused even when it spells a number.
    void chosenMarkDefaultsToZero_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("chosen");
        QTest::newRow("absent") << "" << true << qint64(0);
        QTest::newRow("null") << "null" << true << qint64(0);
        QTest::newRow("zero") << "0" << true << qint64(0);
        QTest::newRow("one") << "1" << true << qint64(1);
        QTest::newRow("a text") << R"("1")" << false << qint64(0);
    }
    void chosenMarkDefaultsToZero()
    {
        QFETCH(QString, json);
        QFETCH(bool, readable);
        QFETCH(qint64, chosen);
        Json j = refined();
        if (json.isEmpty())
            j.erase("is_multi_chosen");
        else
            j["is_multi_chosen"] = Json::parse(json.toStdString());
        QCOMPARE(!malformed<RefinedPicListData>(j), readable);
        // The mark is reached through a pointer to an observable value, which exists even when the
        // key was absent.
        if (readable)
            QCOMPARE(RefinedPicListData::fromJson(j).isMultiChosen->value(), chosen);
    }

    void theChosenMarkIsWrittenAsItIsNow()
    {
        const RefinedPicListModel model = RefinedPicListModel::fromJson(envelope(Json::array({ refined() })));
        const RefinedPicListData picture = model.data.first();
        // The spy has to be connected before the value is set, or the signal would be missed. The
        // record is const, yet the mark can change because it lives behind the pointer.
        QSignalSpy changes(picture.isMultiChosen.get(), &ObservableInt::changed);
        picture.isMultiChosen->setValue(0);
        QCOMPARE(changes.size(), 1);
        Json expected = refined();
        // Writing takes the mark's current value: it was read as 1, set to 0, and goes out as 0
        // with the other keys untouched.
        expected["is_multi_chosen"] = 0;
        QCOMPARE(QString::fromStdString(picture.toJson().dump()), QString::fromStdString(expected.dump()));
    }

    void phaseAndQuotaRecords()
    {
        const Json phase { { "buyer_phase_sort", 6 }, { "seller_phase_sort", 7 }, { "status", 0 } };
        const OnlyOrderPhaseModel p = OnlyOrderPhaseModel::fromJson(envelope(phase));
        QCOMPARE(p.data.buyerPhaseSort, 6);
        QCOMPARE(QString::fromStdString(p.data.toJson().dump()), QString::fromStdString(phase.dump()));

        const Json quota { { "add_service_num", "2.5" }, { "add_service_price", "30" }, { "add_service_unit", "张" },
            { "original_limit", 10 } };
        const ServiceLimitModel q = ServiceLimitModel::fromJson(envelope(quota));
        // Unlike the order prices, this quantity stays text in the model and is written back as
        // text, so "2.5" survives unchanged. A JSON number in its place is refused below.
        QCOMPARE(q.data.addServiceNum, QStringLiteral("2.5"));
        QCOMPARE(QString::fromStdString(q.data.toJson().dump()), QString::fromStdString(quota.dump()));
        Json numeric = quota;
        numeric["add_service_num"] = 2.5;
        QVERIFY(malformed<ServiceLimitData>(numeric));
    }
};

KOLVANE_TEST_CLASS(TestOrderRecords)
#include "test_order_records.moc"
