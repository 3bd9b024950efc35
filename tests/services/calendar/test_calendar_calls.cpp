/*
 * Drives the calendar calls end to end: a test seeds schedules in CalendarEndpoints, runs a
 * CalendarServe or DeleteScheduleServe task to its end with runTask, then compares the outcome
 * with the requests the platform double recorded and the schedules it now holds. The double, the
 * preferences and the plugin host live for the whole suite. The session token, the global data and
 * the endpoints are set up anew by init before each test function and data row, so tests don't
 * depend on one another's schedules.
 */
#include "CalendarEndpoints.h"
#include "MemoryPreferences.h"
#include "PlatformDouble.h"
#include "SuiteMain.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "models/common/ResponseEnvelope.h"
#include "services/calendar/CalendarServe.h"
#include "services/calendar/DeleteScheduleServe.h"
#include "services/core/FormatDate.h"
#include "services/core/GlobalData.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "widgets/overlay/Toast.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
const QString Salt = QStringLiteral("salt-calendar");
constexpr qint64 User = 10001;

// A missing or non-string value reads as an empty string, so a lost token shows up as a failed
// comparison with "tok-session" and not as an exception from get.
QString storedToken()
{
    const auto value = Storage::getData(TokenService::TokenKey);
    return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
}
} // namespace

// The five calendar calls over HTTPS against the stateful calendar double.
class TestCalendarCalls : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    // Declared before m_calendar, so it is destroyed after the endpoints that were installed on
    // it.
    PlatformDouble m_platform { Salt };
    std::unique_ptr<CalendarEndpoints> m_calendar;

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        // QVERIFY2 returns from the slot on failure, and Qt Test then skips the test functions, so
        // none of them runs without the double in place.
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-calendar-calls"));
    }

    // Runs before every test function and every data row. The user id is set after the reset, so
    // the reset can't undo it, and it matches the user the endpoints are built for.
    void init()
    {
        GlobalData::resetForTest();
        GlobalData::userId = User;
        runTask(TokenService::setData(QStringLiteral("tok-session")));
        // A new object drops the schedules of the previous test. It is installed again each time
        // because some tests put their own reply on the shared double with reply or on.
        m_calendar = std::make_unique<CalendarEndpoints>(User);
        m_calendar->install(m_platform);
        // Comes last, so the counts and indexes in the tests cover only the requests they cause
        // themselves.
        m_platform.clearRecords();
    }

    // The token is cleared while the host made by withStorage still exists; the host goes
    // afterwards.
    void cleanupTestCase()
    {
        runTask(TokenService::clearData());
        m_host.reset();
    }

    void readsAskTheirPathWithTheirQuery()
    {
        // The schedule is added first but begins later, at 1718157600 against 1718150000 for the
        // appointment. Finding it last in the answer therefore shows that the list doesn't simply
        // follow the order of adding.
        const qint64 id = m_calendar->addSchedule(1718157600, 1718161200, QStringLiteral("器材保养"), 4);
        m_calendar->addAppointment(1718150000, 1718153600, QStringLiteral("证件照"), 20002, QStringLiteral("王先生"),
            {}, 2, QStringLiteral("精修"), QStringLiteral("2 号棚"), 5003);

        const auto calendar = runTask(CalendarServe::getUserCalendar(User));
        QVERIFY(calendar.ok());
        QCOMPARE(calendar.record->data.calendarInfo.size(), 2);
        QCOMPARE(calendar.record->data.calendarInfo.last().goodsTypeName, QStringLiteral("自定义日程"));
        QCOMPARE(calendar.record->data.calendarInfo.last().targetId, id);

        const auto schedule = runTask(CalendarServe::getCustomCalendar(id));
        QVERIFY(schedule.ok());
        QCOMPARE(schedule.record->data.locationId, 4);

        const auto hours = runTask(CalendarServe::getEditRecurrence(User));
        QVERIFY(hours.ok());
        QCOMPARE(hours.record->data.size(), 7);

        // The indexes below follow the order of the three calls above, so a call added between
        // them shifts every later index.
        const QList<RecordedRequest> sent = m_platform.accepted();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[0].path, CalendarServe::UserCalendarPath);
        QCOMPARE(sent[0].query, (QList<QPair<QString, QString>> { { "user_id", "10001" } }));
        QCOMPARE(sent[1].path, CalendarServe::CustomCalendarPath);
        QCOMPARE(sent[1].query, (QList<QPair<QString, QString>> { { "calendar_id", QString::number(id) } }));
        QCOMPARE(sent[2].path, CalendarServe::EditRecurrencePath);
        QCOMPARE(sent[2].query, (QList<QPair<QString, QString>> { { "user_id", "10001" } }));
        for (const RecordedRequest& r : sent)
            QCOMPARE(r.method, QByteArray("GET"));
    }

    // Saves once with id 0 and once with the id that came of it. For 0 the body has no "id" key at
    // all; for an existing schedule the key is added at the end. The bodies are compared as raw
    // bytes, so key order, spacing and unescaped UTF-8 text all count.
    void saveBodiesGoInKeyOrder()
    {
        QVERIFY(runTask(CalendarServe::saveCustomCalendar(
                            CalendarServe::saveBody(User, 0, 1718157600, 1718161200, QStringLiteral("新日程"), 0)))
                    .ok());
        QCOMPARE(m_calendar->schedules().size(), 1);
        // Exactly one schedule exists here, so its key is the id the double gave to the new entry.
        const qint64 id = m_calendar->schedules().firstKey();
        QVERIFY(runTask(CalendarServe::saveCustomCalendar(
                            CalendarServe::saveBody(User, 7, 1718157600, 1718164800, QStringLiteral("改名"), id)))
                    .ok());
        QCOMPARE(m_calendar->schedules().value(id).title, QStringLiteral("改名"));

        const QList<RecordedRequest> sent = m_platform.acceptedTo(CalendarServe::SaveCalendarPath);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].method, QByteArray("POST"));
        QCOMPARE(sent[0].body,
            QByteArray(R"({"user_id":10001,"other_user_id":10001,"location_id":0,"begin_time":1718157600,)"
                       R"("end_time":1718161200,"title":"新日程"})"));
        QCOMPARE(sent[1].body,
            QByteArray(R"({"user_id":10001,"other_user_id":10001,"location_id":7,"begin_time":1718157600,)"
                       R"("end_time":1718164800,"title":"改名","id":)")
                + QByteArray::number(id) + "}");
    }

    // Deleting shares the save path, so the request is looked up under SaveCalendarPath. The three
    // stages are a delete that works, a repeat for an id already gone, and a refusal.
    void deletePostsOnlyTheIdAndTheFlag()
    {
        const qint64 id = m_calendar->addSchedule(1718157600, 1718161200, QStringLiteral("器材保养"));
        QWidget window;
        window.resize(600, 400);
        window.show();
        QVERIFY(runTask(DeleteScheduleServe::call(id, &window)));
        QVERIFY(m_calendar->schedules().isEmpty());
        const QList<RecordedRequest> sent = m_platform.acceptedTo(CalendarServe::SaveCalendarPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().body, QByteArray(R"({"id":)") + QByteArray::number(id) + R"(,"is_delete":1})");
        QVERIFY(window.findChildren<Toast*>().isEmpty());

        // Gone already (a retry after a lost answer): the delete is done, and
        // nothing says otherwise.
        QVERIFY(runTask(DeleteScheduleServe::call(id, &window)));
        // Lets queued events run first, so that a toast posted late would be found by the next
        // check.
        QCoreApplication::processEvents();
        QVERIFY(window.findChildren<Toast*>().isEmpty());

        // Any other refusal: the server's word is shown and the result is false.
        const qint64 kept = m_calendar->addSchedule(1718157600, 1718161200, QStringLiteral("外拍"));
        // This fixed reply answers in place of the endpoints, so the schedule stays and the count
        // below is 1: the first one was deleted, this one was kept.
        m_platform.reply("POST", CalendarServe::SaveCalendarPath,
            PlatformDouble::envelope(5, nullptr, QStringLiteral("该日程不可删除")));
        QVERIFY(!runTask(DeleteScheduleServe::call(kept, &window)));
        // The toast may turn up after the task has ended, so the check retries while events are
        // processed.
        QTRY_COMPARE(window.findChildren<Toast*>().size(), 1);
        QCOMPARE(window.findChildren<Toast*>().first()->text(), QStringLiteral("该日程不可删除"));
        QCOMPARE(m_calendar->schedules().size(), 1);
    }

    void hoursGoOutAsSevenDaysMondayFirst()
    {
        QList<AddRecurrenceModel> week;
        // Days run from 1 to 7 and entry i must go out as day i + 1. The last field is the
        // business flag, 0 here, which is read back as false below.
        for (int day = 1; day <= 7; ++day)
            week << AddRecurrenceModel { FormatDate::detailTime2Int(9, 0), FormatDate::detailTime2Int(18, 0), day, 0 };
        QVERIFY(runTask(CalendarServe::saveCustomRecurrence(User, week)).ok());
        const Json body
            = Json::parse(m_platform.acceptedTo(CalendarServe::SaveRecurrencePath).first().body.toStdString());
        // Json is the ordered variant, so begin() is the first key as sent. The plain nlohmann
        // type sorts its keys and would put "recurrence" first.
        QCOMPARE(body.begin().key(), std::string("user_id"));
        QCOMPARE(body["recurrence"].size(), size_t(7));
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(body["recurrence"][i]["day_of_week"].get<int>(), i + 1);
            // A JSON true or false is not a number to nlohmann, so this holds only if the flag
            // goes out as an integer.
            QVERIFY(body["recurrence"][i]["is_in_business"].is_number_integer());
        }
        // Read back, the flag is a truth value.
        const auto hours = runTask(CalendarServe::getEditRecurrence(User));
        QVERIFY(hours.ok());
        QCOMPARE(hours.record->data.first().isInBusiness, false);
    }

    // Each row gives the raw reply and HTTP status, then the expected failure text and outcome
    // kind. A refusal with a message keeps that message; an empty 500 reply and a refusal with
    // only a code both fall back to the fixed text.
    void failuresCarryTheServersMessage_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("kind");
        const auto dump = [](const Json& j) { return QByteArray::fromStdString(j.dump()); };
        QTest::newRow("refused") << dump(PlatformDouble::envelope(3, nullptr, QStringLiteral("日程不存在"))) << 200
                                 << QStringLiteral("日程不存在") << int(CalendarOutcome::Failed);
        QTest::newRow("no reply") << QByteArray() << 500 << ResponseEnvelope::NoReplyMessage
                                  << int(CalendarOutcome::Failed);
        QTest::newRow("refused without message")
            << QByteArray(R"({"code":2})") << 200 << ResponseEnvelope::NoReplyMessage << int(CalendarOutcome::Failed);
        // Code 0 marks a success, but the data object holds nothing except an id. The outcome is
        // Malformed with an empty message, and the envelope still carries a new token.
        Json bad = PlatformDouble::envelope(0, nullptr, {}, QStringLiteral("tok-renewed"));
        bad["data"] = Json::object({ { "id", 1 } });
        QTest::newRow("malformed") << dump(bad) << 200 << QString() << int(CalendarOutcome::Malformed);
    }
    void failuresCarryTheServersMessage()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(int, kind);
        // The reply and status are captured by value because the handler stays on the shared
        // double after this function has returned.
        m_platform.on("GET", CalendarServe::CustomCalendarPath,
            [reply, status](const RecordedRequest&) { return SandboxResponse::json(reply, status); });
        const auto result = runTask(CalendarServe::getCustomCalendar(1));
        QCOMPARE(int(result.kind), kind);
        QCOMPARE(result.failureMessage, message);
        QVERIFY(!result.record);
        // A malformed success still renews the session.
        if (kind == CalendarOutcome::Malformed)
            QCOMPARE(storedToken(), QStringLiteral("tok-renewed"));
        else
            QCOMPARE(storedToken(), QStringLiteral("tok-session"));
    }

    // The answer for a single schedule has no token, which arrives as nullopt. That must leave
    // both copies of the session token alone, the one in storage and the one in GlobalData.
    void theSingleSchedulesNullTokenKeepsTheSession()
    {
        const qint64 id = m_calendar->addSchedule(1718157600, 1718161200, QStringLiteral("器材保养"));
        const auto schedule = runTask(CalendarServe::getCustomCalendar(id));
        QVERIFY(schedule.ok());
        QCOMPARE(schedule.record->token, std::nullopt);
        QCOMPARE(storedToken(), QStringLiteral("tok-session"));
        QVERIFY(runTask(TokenService::isUserLoggedIn()));
        QCOMPARE(GlobalData::token, std::optional<QString>(QStringLiteral("tok-session")));
    }
};

KOLVANE_TEST_CLASS(TestCalendarCalls)
#include "test_calendar_calls.moc"
