/*
 * Checks how calendar, schedule and business hours replies are read, written and refused, and
 * which second counts can become a date. Three helpers supply well-formed replies; the refusal
 * table alters one detail of such a reply per row and passes it on as text with a number naming
 * the model to try. Separate tests cover the limits of the time conversion and the form in which
 * hours are sent out.
 */
#include "SuiteMain.h"
#include "models/common/CalendarTime.h"
#include "models/common/JsonReadError.h"
#include "models/user/AddRecurrenceModel.h"
#include "models/user/EditRecurrenceModel.h"
#include "models/user/SingleCustomCalendarModel.h"
#include "models/user/UserCalendarListModel.h"

#include <QTest>

#include <limits>

using Json = nlohmann::ordered_json;

namespace {
// Parses anew on each call, so a caller may alter the result freely. The key order matters,
// because a round trip is compared with this reply as dumped text.
Json calendarReply()
{
    return Json::parse(
        R"({"code":0,"data":{"calendar_info":[{"begin_time":1718157600,"end_time":1718164800,"subject":"婚纱外景拍摄","opposite_uid":20001,"opposite_name":"林小姐","opposite_avatar_url":"https://a/1.png","goods_type_pid":1,"goods_type_name":"约拍","location":"滨江公园","target_id":5001,"chat_id":"c"}],"recurrence_info":[{"begin_time":1704070800,"end_time":1704099600,"day_of_week":1}]},"exdata":null,"message":"success","time":1718157000,"token":"tok"})");
}

Json scheduleReply()
{
    return Json::parse(
        R"({"code":0,"data":{"begin_time":1718157600,"end_time":1718164800,"id":9001,"location_id":3,"other_user_id":10001,"title":"器材保养","location":"工作室"},"exdata":null,"message":"success","time":1718157000,"token":null})");
}

Json hoursReply()
{
    return Json::parse(
        R"({"code":0,"data":[{"begin_time":1704070800,"day_of_week":1,"end_time":1704099600,"is_in_business":true}],"exdata":null,"message":"success","time":1718157000,"token":"tok"})");
}

// Turns the expected exception into false; an exception of another type passes through and is not
// counted as a refusal.
template <class M> bool reads(const Json& j)
{
    try {
        M::fromJson(j);
        return true;
    } catch (const JsonReadError&) {
        return false;
    }
}

// Restores a table row's reply from its stored bytes, keeping the key order.
Json dumpBack(const QByteArray& text) { return Json::parse(text.toStdString()); }
} // namespace

class TestCalendarRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wellFormedRepliesRead()
    {
        const UserCalendarListModel calendar = UserCalendarListModel::fromJson(calendarReply());
        QCOMPARE(calendar.data.calendarInfo.size(), 1);
        QCOMPARE(calendar.data.calendarInfo.first().oppositeName, QStringLiteral("林小姐"));
        QCOMPARE(calendar.data.recurrenceData.first().dayOfWeek, 1);
        QCOMPARE(calendar.toJson().dump(), calendarReply().dump());

        const SingleCustomCalendarModel schedule = SingleCustomCalendarModel::fromJson(scheduleReply());
        // A null token reads as an empty optional and is written as null again, which the dump
        // comparison below confirms.
        QCOMPARE(schedule.token, std::nullopt);
        QCOMPARE(schedule.data.locationId, 3);
        QCOMPARE(schedule.toJson().dump(), scheduleReply().dump());
        Json withToken = scheduleReply();
        withToken["token"] = "tok";
        QCOMPARE(SingleCustomCalendarModel::fromJson(withToken).token, std::optional<QString>(QStringLiteral("tok")));

        const EditRecurrenceModel hours = EditRecurrenceModel::fromJson(hoursReply());
        QVERIFY(hours.data.first().isInBusiness);
    }

    void malformedReplies_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<QByteArray>("reply");
        // These values must match the numbers in the switch of malformedReplies: 0 is the
        // calendar, 1 the schedule, and anything else goes to the hours model. A further kind
        // needs its own case there.
        enum { Calendar, Schedule, Hours };
        // The reply is stored as bytes, a type QFETCH can handle without a metatype being declared
        // for Json.
        const auto row = [](const char* name, int record, Json j) {
            QTest::newRow(name) << record << QByteArray::fromStdString(j.dump());
        };
        Json j = calendarReply();
        // Every case starts from a fresh reply, so an earlier change cannot cause a later refusal.
        j["data"].erase("recurrence_info");
        row("calendar without recurrence_info", Calendar, j);
        j = calendarReply();
        j["data"]["calendar_info"][0].erase("chat_id");
        row("entry without chat_id", Calendar, j);
        j = calendarReply();
        j["data"]["calendar_info"][0]["begin_time"] = "1718157600";
        row("begin_time as text", Calendar, j);
        j = calendarReply();
        j["data"]["calendar_info"][0]["subject"] = nullptr;
        row("null subject", Calendar, j);
        j = calendarReply();
        j["data"]["calendar_info"][0]["opposite_uid"] = nullptr;
        row("null opposite_uid", Calendar, j);
        j = calendarReply();
        j["data"]["calendar_info"][0]["goods_type_name"] = 3;
        row("number for text", Calendar, j);
        j = calendarReply();
        j["exdata"] = Json::object();
        row("exdata not null", Calendar, j);
        j = calendarReply();
        // The calendar needs the exdata key to be present and null; the order list accepts its
        // absence.
        j.erase("exdata");
        row("exdata missing", Calendar, j);
        j = calendarReply();
        // The calendar refuses a null token, although the schedule reads one as empty.
        j["token"] = nullptr;
        row("calendar with null token", Calendar, j);
        j = calendarReply();
        j["data"] = Json::array();
        row("calendar data a list", Calendar, j);
        // Seconds whose milliseconds leave 64 bits name no date.
        j = calendarReply();
        j["data"]["calendar_info"][0]["begin_time"] = std::numeric_limits<qint64>::max();
        row("begin_time at the top of 64 bits", Calendar, j);
        j = calendarReply();
        j["data"]["calendar_info"][0]["end_time"] = qint64(1) << 62;
        row("end_time 2^62", Calendar, j);
        j = calendarReply();
        j["data"]["calendar_info"][0]["begin_time"] = std::numeric_limits<qint64>::min();
        row("begin_time at the bottom of 64 bits", Calendar, j);
        j = scheduleReply();
        // This is the first value beyond the range: the maximum divided by 1000 is
        // 9223372036854775, and one more second gives 9223372036854776000 milliseconds, above the
        // 64-bit limit of 9223372036854775807.
        j["data"]["begin_time"] = std::numeric_limits<qint64>::max() / 1000 + 1;
        row("schedule begin_time just past the range", Schedule, j);
        j = hoursReply();
        // The range has a lower end too: this value times 1000 falls far below the smallest 64-bit
        // number.
        j["data"][0]["end_time"] = -(qint64(1) << 62);
        row("hours end_time -2^62", Hours, j);
        j = scheduleReply();
        // Null is allowed for the schedule's token, but the key itself must still be there.
        j.erase("token");
        row("schedule without token", Schedule, j);
        j = scheduleReply();
        j["token"] = 5;
        row("schedule token a number", Schedule, j);
        j = scheduleReply();
        j["exdata"] = "x";
        row("schedule exdata", Schedule, j);
        j = scheduleReply();
        j["data"].erase("location_id");
        row("schedule without location_id", Schedule, j);
        j = hoursReply();
        // On reading, the flag must be a JSON boolean; the integer form belongs to outgoing hours.
        j["data"][0]["is_in_business"] = 1;
        row("flag as 1", Hours, j);
        j = hoursReply();
        j["token"] = nullptr;
        row("hours with null token", Hours, j);
        j = hoursReply();
        j["time"] = 1.5;
        row("time a real", Hours, j);
    }
    void malformedReplies()
    {
        QFETCH(int, record);
        QFETCH(QByteArray, reply);
        const Json j = dumpBack(reply);
        switch (record) {
        case 0:
            QVERIFY(!reads<UserCalendarListModel>(j));
            break;
        case 1:
            QVERIFY(!reads<SingleCustomCalendarModel>(j));
            break;
        default:
            QVERIFY(!reads<EditRecurrenceModel>(j));
        }
    }

    // A calendar with no entries is a valid reply, so an empty list must not be treated like a
    // malformed one.
    void anEmptyCalendarIsASuccess()
    {
        Json j = calendarReply();
        j["data"]["calendar_info"] = Json::array();
        QVERIFY(UserCalendarListModel::fromJson(j).data.calendarInfo.isEmpty());
    }

    void secondsBecomeADateOnlyWithinRange_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<bool>("valid");
        QTest::newRow("a June day") << qint64(1718157600) << true;
        QTest::newRow("the epoch") << qint64(0) << true;
        // One day before the epoch: negative seconds are valid as long as their milliseconds fit.
        QTest::newRow("before the epoch") << qint64(-86400) << true;
        QTest::newRow("2^62") << (qint64(1) << 62) << false;
        QTest::newRow("2^63-1") << std::numeric_limits<qint64>::max() << false;
        QTest::newRow("-2^63") << std::numeric_limits<qint64>::min() << false;
    }
    void secondsBecomeADateOnlyWithinRange()
    {
        QFETCH(qint64, seconds);
        QFETCH(bool, valid);
        QCOMPARE(CalendarTime::fromSeconds(seconds).isValid(), valid);
        // Both functions must agree on the range, so that a count accepted by isDate also yields a
        // valid date.
        QCOMPARE(CalendarTime::isDate(seconds), valid);
        // Seconds are compared only for valid dates, since an invalid one has no meaningful value
        // to return.
        if (valid)
            QCOMPARE(CalendarTime::fromSeconds(seconds).toSecsSinceEpoch(), seconds);
    }

    void hoursGoOutWithTheFlagAsAnInteger()
    {
        // The values are given by position: begin, end, day of the week, then the flag. The day 3
        // and the flag 1 differ, so swapping them would show in the text. The flag goes out as 1,
        // not true.
        const AddRecurrenceModel day { 1704070800, 1704099600, 3, 1 };
        QCOMPARE(QString::fromStdString(day.toJson().dump()),
            QStringLiteral(R"({"begin_time":1704070800,"end_time":1704099600,"day_of_week":3,"is_in_business":1})"));
    }
};

KOLVANE_TEST_CLASS(TestCalendarRecords)
#include "test_calendar_records.moc"
