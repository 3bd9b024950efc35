/*
 * Drives the reading, saving, list saving and deleting of script shots against a script double,
 * and checks what is sent, what is stored there, which token is kept and which alerts appear.
 * init() gives each case new endpoints, the session token and a window that serves as overlay
 * root, where alerts() looks. Replies come from those endpoints, from a fixed answer put in their
 * place, or not at all: with loseRepliesTo() a write is carried out but its reply never arrives.
 * Writers report this as Done, Refused or Unanswered.
 */
#include "MemoryPreferences.h"
#include "PlatformDouble.h"
#include "ScriptEndpoints.h"
#include "SuiteMain.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "models/common/ResponseEnvelope.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "services/script/GetScriptServe.h"
#include "services/script/UpdateScriptServe.h"
#include "widgets/dialogManager/SimpleAlert.h"
#include "widgets/overlay/OverlayHost.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
// Appears as the text "4242" in a query and as a number in a JSON body.
constexpr qint64 Order = 4242;

// A missing token and one that isn't text both come back as an empty string.
QString storedToken()
{
    const auto value = Storage::getData(TokenService::TokenKey);
    return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
}

// ordered_json keeps the keys in the order of the parsed text, so the list shows the order in
// which they were sent.
QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

// Gives a braced list a type. QCOMPARE can't deduce one from bare braces, and the call's
// parentheses keep the commas from splitting the macro's arguments.
QList<QPair<QString, QString>> pairs(std::initializer_list<QPair<QString, QString>> list) { return list; }
} // namespace

// The five script calls over HTTPS against the script double.
class TestScriptCalls : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    // Handed to m_host by address though declared after it, so the host has to be reset before the
    // members are destroyed.
    MemoryPreferences m_preferences;
    PlatformDouble m_platform { QStringLiteral("salt-script-calls") };
    // Made anew in init(), so shots added by one case aren't there in the next.
    std::unique_ptr<ScriptEndpoints> m_scripts;
    std::unique_ptr<QWidget> m_window;

    // The search goes through all levels below the window, so an alert is found however deep the
    // overlay nests it.
    QStringList alerts() const
    {
        QStringList texts;
        for (SimpleAlert* alert : m_window->findChildren<SimpleAlert*>())
            texts << alert->message();
        return texts;
    }

    // Without a request this gives an empty one, so the comparisons in the case fail with a
    // message instead of last() being called on an empty list.
    RecordedRequest lastTo(const QString& call) const
    {
        const QList<RecordedRequest> requests = m_platform.acceptedTo(ScriptEndpoints::Base + call);
        return requests.isEmpty() ? RecordedRequest() : requests.last();
    }

    // Puts a fixed reply in place of the endpoint's own. Such a request is still recorded, but the
    // handler only returns the reply, so no shot is stored.
    void answer(const QString& call, const QByteArray& method, const Json& reply)
    {
        m_platform.on(method, ScriptEndpoints::Base + call,
            [reply](const RecordedRequest&) { return PlatformDouble::json(reply); });
    }

    // Built through fromJson(), like a shot that was read. Only the sort differs between calls, so
    // two shots made with the same sort compare equal, which the failure case relies on.
    static MovieScriptData newShot(qint64 sort)
    {
        return MovieScriptData::fromJson(ScriptEndpoints::shot(sort, QStringLiteral("35mm"), QStringLiteral("特写"),
            QStringLiteral("平视"), QStringLiteral("3秒"), QStringLiteral("说明"), QString(),
            { QStringLiteral("https://a.example/r.jpg") }));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-script-calls"));
    }

    void init()
    {
        runTask(TokenService::setData(QStringLiteral("tok-session")));
        m_scripts = std::make_unique<ScriptEndpoints>(10001);
        m_scripts->install(m_platform);
        // Cleared after the set-up, so that lastTo() and the counts see the case's own requests.
        m_platform.clearRecords();
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 700);
        m_window->show();
        // Alerts are shown over this root, which is why the window has to exist first.
        OverlayHost::setRoot(m_window.get());
    }

    void cleanup()
    {
        // The overlay lets go of its root before the window is destroyed; the other way round it
        // would be left with a pointer to a deleted widget.
        OverlayHost::resetForTest();
        m_window.reset();
    }

    void readGivesTheServersOrder()
    {
        // Added as 1, 2, 3 and expected back as 3, 2, 1, so a reader that sorted the shots would
        // be noticed.
        for (qint64 sort = 1; sort <= 3; ++sort)
            m_scripts->addShot(Order, newShot(sort).toJson());
        const QList<MovieScriptData> shots = runTask(GetScriptServe::orderScriptList(Order));
        const RecordedRequest request = lastTo(ScriptEndpoints::Read);
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.query, pairs({ { "order_id", "4242" } }));
        QCOMPARE(shots.size(), 3);
        // The double answers last first; the reader keeps that order.
        QCOMPARE(shots.at(0).sort, 3);
        QCOMPARE(shots.at(2).sort, 1);
        QVERIFY(alerts().isEmpty());
    }

    // What decides is the shape of the envelope, not its code: code 7 with a list still gives the
    // shot. A null token or an "exdata" other than null drops the list, even though a shot is in
    // it. The token is judged apart from that, so "tok-new" is stored in the "exdata" row while
    // null and empty ones leave the session's token.
    void readIgnoresTheCode_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("shots");
        QTest::addColumn<QString>("token");
        const QString shot = QString::fromStdString(newShot(1).toJson().dump());
        QTest::newRow("non-zero code with a list")
            << QStringLiteral(R"({"code":7,"data":[%1],"exdata":null,"message":"x","time":1,"token":"tok-new"})")
                   .arg(shot)
            << 1 << "tok-new";
        QTest::newRow("null token")
            << QStringLiteral(R"({"code":0,"data":[%1],"exdata":null,"message":"x","time":1,"token":null})").arg(shot)
            << 0 << "tok-session";
        QTest::newRow("exdata set") << QStringLiteral(
            R"({"code":0,"data":[%1],"exdata":{},"message":"x","time":1,"token":"tok-new"})")
                                           .arg(shot)
                                    << 0 << "tok-new";
        QTest::newRow("empty token kept out")
            << QStringLiteral(R"({"code":0,"data":[],"exdata":null,"message":"x","time":1,"token":""})") << 0
            << "tok-session";
    }
    void readIgnoresTheCode()
    {
        QFETCH(QString, reply);
        QFETCH(int, shots);
        QFETCH(QString, token);
        answer(ScriptEndpoints::Read, "GET", Json::parse(reply.toStdString()));
        QCOMPARE(runTask(GetScriptServe::orderScriptList(Order)).size(), shots);
        QCOMPARE(storedToken(), token);
        QVERIFY(alerts().isEmpty());
    }

    void readWithoutReplyIsEmpty()
    {
        // A shot is stored first, so the empty result can only come from the failed reply and not
        // from an empty script.
        m_scripts->addShot(Order, newShot(1).toJson());
        m_platform.on("GET", ScriptEndpoints::Base + ScriptEndpoints::Read,
            [](const RecordedRequest&) { return SandboxResponse::statusOnly(502); });
        QVERIFY(runTask(GetScriptServe::orderScriptList(Order)).isEmpty());
        QVERIFY(alerts().isEmpty());
    }

    void saveWritesTheRepliedIdsIntoTheShot()
    {
        MovieScriptData shot = newShot(1);
        // A shot without notes must still send the key, with null as its value.
        shot.notes.reset();
        // The call hands back an outcome together with a shot that has the new ids. The caller has
        // to take that shot over, as is done two lines below.
        const UpdateScriptServe::Saved stored = runTask(UpdateScriptServe::call(Order, shot));
        const UpdateScriptServe::Outcome saved = stored.outcome;
        shot = stored.shot;
        const RecordedRequest request = lastTo(ScriptEndpoints::Save);
        QCOMPARE(request.method, QByteArray("POST"));
        const Json body = Json::parse(request.body.toStdString());
        QCOMPARE(keysOf(body), QStringList({ "order_script_data", "order_id" }));
        QVERIFY(body["order_id"] == Order);
        QVERIFY(body["order_script_data"]["notes"].is_null());
        // 0 marks a shot that the server doesn't know yet; the reply brings the real ids.
        QVERIFY(body["order_script_data"]["script_id"] == 0);
        QCOMPARE(saved, UpdateScriptServe::Outcome::Done);
        QVERIFY(shot.scriptId > 0);
        QVERIFY(shot.relationId > 0);
        // The id is the one the server stored and not merely some positive number.
        QVERIFY(m_scripts->shots(Order).first()["script_id"] == shot.scriptId);
        QCOMPARE(m_scripts->shots(Order).size(), 1);
        QVERIFY(alerts().isEmpty());
    }

    // Two rows for each of the three writers and one more for a save, seven in all. A refusal
    // shows the server's message, while no reply shows nothing and is reported as Unanswered.
    void failedWritersAlertAndStoreNoToken_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("refusal"); // "" : no reply at all
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("alert"); // "" : none
        const int refused = int(UpdateScriptServe::Outcome::Refused);
        const int unanswered = int(UpdateScriptServe::Outcome::Unanswered);
        for (const QString& call : { ScriptEndpoints::Save, ScriptEndpoints::SaveList, ScriptEndpoints::Delete }) {
            QTest::newRow(qPrintable(call + " refused")) << call << "分镜已锁定" << refused << "分镜已锁定";
            // Perhaps written all the same: the caller reads before it says anything.
            QTest::newRow(qPrintable(call + " no reply")) << call << "" << unanswered << "";
        }
        // For a save, the message about a missing shot is a refusal like any other, and its text
        // is shown.
        QTest::newRow("save refused as missing") << ScriptEndpoints::Save << UpdateScriptServe::MissingShotMessage
                                                 << refused << UpdateScriptServe::MissingShotMessage;
    }
    void failedWritersAlertAndStoreNoToken()
    {
        QFETCH(QString, call);
        QFETCH(QString, refusal);
        QFETCH(int, outcome);
        QFETCH(QString, alert);
        // Deleting is a GET; a handler registered for the wrong method wouldn't stand in for the
        // endpoint.
        const QByteArray method = call == ScriptEndpoints::Delete ? "GET" : "POST";
        if (refusal.isEmpty())
            m_platform.on(method, ScriptEndpoints::Base + call,
                [](const RecordedRequest&) { return SandboxResponse::statusOnly(500); });
        else
            answer(call, method, PlatformDouble::envelope(1, nullptr, refusal, QStringLiteral("tok-new")));
        MovieScriptData shot = newShot(1);
        // No row expects Done, so a result that was never set would fail the comparison.
        UpdateScriptServe::Outcome result = UpdateScriptServe::Outcome::Done;
        if (call == ScriptEndpoints::Save) {
            const UpdateScriptServe::Saved stored = runTask(UpdateScriptServe::call(Order, shot));
            result = stored.outcome;
            shot = stored.shot;
        } else if (call == ScriptEndpoints::SaveList)
            result = runTask(UpdateScriptServe::saveList(Order, { shot }));
        else
            result = runTask(UpdateScriptServe::deleteScript(5, 6));
        QCOMPARE(int(result), outcome);
        // Matters for the save, whose returned shot was taken over above: after a failure it must
        // be the shot that was sent, without ids.
        QCOMPARE(shot, newShot(1));
        if (alert.isEmpty()) {
            // Nothing can be waited for when no alert is expected, so queued events are run once
            // to let a wrong one appear. An expected alert is polled for instead.
            QCoreApplication::processEvents();
            QVERIFY(alerts().isEmpty());
        } else {
            QTRY_COMPARE(alerts(), QStringList({ alert }));
        }
        // The refusals carry "tok-new", so the old token here shows that a failed writer stores
        // none.
        QCOMPARE(storedToken(), QStringLiteral("tok-session"));
    }

    void aLostWriteIsDoneAndUnanswered_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("save") << ScriptEndpoints::Save;
        QTest::newRow("list") << ScriptEndpoints::SaveList;
        QTest::newRow("delete") << ScriptEndpoints::Delete;
    }
    void aLostWriteIsDoneAndUnanswered()
    {
        QFETCH(QString, call);
        // The pair names the shot that the delete row removes; for the other rows it is simply one
        // that is there already.
        const auto [relationId, scriptId] = m_scripts->addShot(Order, newShot(1).toJson());
        m_platform.server().loseRepliesTo({ ScriptEndpoints::Base + call });
        // The platform is shared by all cases. A failed check returns from the function early, and
        // the guard still brings the replies back for the next case.
        const auto answerAgain = qScopeGuard([this] { m_platform.server().loseRepliesTo({}); });
        MovieScriptData shot = newShot(2);
        UpdateScriptServe::Outcome result = UpdateScriptServe::Outcome::Done;
        if (call == ScriptEndpoints::Save) {
            const UpdateScriptServe::Saved stored = runTask(UpdateScriptServe::call(Order, shot));
            result = stored.outcome;
            shot = stored.shot;
        } else if (call == ScriptEndpoints::SaveList)
            result = runTask(UpdateScriptServe::saveList(Order, { shot }));
        else
            result = runTask(UpdateScriptServe::deleteScript(relationId, scriptId));
        QCOMPARE(result, UpdateScriptServe::Outcome::Unanswered);
        // Done once on the server (the delete too, though it is a GET), and
        // nothing said to the user.
        QCOMPARE(m_platform.acceptedTo(ScriptEndpoints::Base + call).size(), 1);
        // One shot was there before: the delete leaves 1 - 1 = 0, a save or a list with one new
        // shot leaves 1 + 1 = 2.
        QCOMPARE(m_scripts->shots(Order).size(), call == ScriptEndpoints::Delete ? 0 : 2);
        // The new id was in the lost reply, so the caller's shot still has none although the
        // server has stored it.
        QCOMPARE(shot.scriptId, 0);
        QCoreApplication::processEvents();
        QVERIFY(alerts().isEmpty());
    }

    void aSecondDeleteOfAGoneShotIsDone()
    {
        const auto [relationId, scriptId] = m_scripts->addShot(Order, newShot(1).toJson());
        QCOMPARE(runTask(UpdateScriptServe::deleteScript(relationId, scriptId)), UpdateScriptServe::Outcome::Done);
        // The shot is gone by now, which is what the caller wanted, so repeating a delete after a
        // lost reply does no harm.
        QCOMPARE(runTask(UpdateScriptServe::deleteScript(relationId, scriptId)), UpdateScriptServe::Outcome::Done);
        // The second call does go to the server; it isn't answered locally.
        QCOMPARE(m_platform.acceptedTo(ScriptEndpoints::Base + ScriptEndpoints::Delete).size(), 2);
        QCoreApplication::processEvents();
        QVERIFY(alerts().isEmpty());
    }

    void readTellsAnEmptyScriptFromAnUnknownOne()
    {
        // read() gives an empty list for a script without shots and nullopt when the reply is
        // lost. orderScriptList() gives an empty list in both situations, so a caller that must
        // know the difference needs read().
        const std::optional<QList<MovieScriptData>> empty = runTask(GetScriptServe::read(Order));
        QVERIFY(empty && empty->isEmpty());
        m_platform.server().loseRepliesTo({ ScriptEndpoints::Base + ScriptEndpoints::Read });
        const auto answerAgain = qScopeGuard([this] { m_platform.server().loseRepliesTo({}); });
        QVERIFY(!runTask(GetScriptServe::read(Order)));
    }

    void successfulWritersRenewTheToken()
    {
        answer(ScriptEndpoints::SaveList, "POST",
            PlatformDouble::envelope(0, nullptr, QStringLiteral("success"), QStringLiteral("tok-new")));
        // An accepted write takes over the token of its reply, even when the list it sent was
        // empty.
        QCOMPARE(runTask(UpdateScriptServe::saveList(Order, {})), UpdateScriptServe::Outcome::Done);
        QCOMPARE(storedToken(), QStringLiteral("tok-new"));
    }

    void saveListSendsTheShotsInOrder()
    {
        QCOMPARE(runTask(UpdateScriptServe::saveList(Order, {})), UpdateScriptServe::Outcome::Done);
        Json body = Json::parse(lastTo(ScriptEndpoints::SaveList).body.toStdString());
        QCOMPARE(keysOf(body), QStringList({ "order_script_list", "order_id" }));
        // An empty list is sent as [] and isn't skipped.
        QVERIFY(body["order_script_list"] == Json::array());

        QCOMPARE(
            runTask(UpdateScriptServe::saveList(Order, { newShot(2), newShot(1) })), UpdateScriptServe::Outcome::Done);
        body = Json::parse(lastTo(ScriptEndpoints::SaveList).body.toStdString());
        // The list keeps the caller's order, here sort 2 before sort 1; it isn't arranged by sort.
        QVERIFY(body["order_script_list"][0]["sort"] == 2);
        QVERIFY(body["order_script_list"][1]["sort"] == 1);
        // The empty list sent before stored nothing, so these two are all there is.
        QCOMPARE(m_scripts->shots(Order).size(), 2);
    }

    void deleteIsAGetWithBothIds()
    {
        const auto [relationId, scriptId] = m_scripts->addShot(Order, newShot(1).toJson());
        QCOMPARE(runTask(UpdateScriptServe::deleteScript(relationId, scriptId)), UpdateScriptServe::Outcome::Done);
        const RecordedRequest request = lastTo(ScriptEndpoints::Delete);
        QCOMPARE(request.method, QByteArray("GET"));
        // Both ids go into the query as text, the relation first; the comparison covers their
        // order too.
        QCOMPARE(request.query,
            pairs({ { "relation_id", QString::number(relationId) }, { "script_id", QString::number(scriptId) } }));
        QVERIFY(m_scripts->shots(Order).isEmpty());
    }
};

KOLVANE_TEST_CLASS(TestScriptCalls)
#include "test_script_calls.moc"
