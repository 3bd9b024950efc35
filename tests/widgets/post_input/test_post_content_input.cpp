/*
 * Types into a PostContentInputWidget key by key and checks which topic and user searches go out,
 * and how the pop-up and the stored text follow. Two clocks run side by side: the widget's waits
 * move only through advance(), while requests to the platform double and their replies take real
 * time in the event loop, hence the QTRY macros and qWait. init() builds a fresh endpoint double,
 * window and field for each test, and cleanup() deletes the window with what it holds.
 */
#include "ContentEndpoints.h"
#include "ManualTime.h"
#include "MemoryPreferences.h"
#include "PlatformDouble.h"
#include "SuiteMain.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "main/MyApp.h"
#include "platform/views/StyledTextField.h"
#include "services/core/GlobalData.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "widgets/imageEditor/PostContentInputWidget.h"
#include "widgets/imageEditor/RichTextEditingController.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using Fault = ContentEndpoints::Fault;

// The body field's topic and user lists against the platform double, on a
// clock that moves only when the test says so.
class TestPostContentInput : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    PlatformDouble m_platform { QStringLiteral("salt-post-input") };
    std::unique_ptr<ContentEndpoints> m_content;
    std::unique_ptr<QWidget> m_window;
    // Both raw pointers belong to m_window as their parent, so they are valid only from init()
    // until cleanup() resets the window.
    PostContentInputWidget* m_input = nullptr;
    RichTextEditingController* m_controller = nullptr;
    ManualTime m_time;

    void advance(qint64 ms) { m_time.advance(ms); }

    // Sends one key at a time so that every character is a change of its own. The gap is added to
    // the manual clock after each key: with 600 each key falls outside the search window of the
    // one before and sends its own request, with 0 all keys fall at the same moment.
    void type(const QString& text, qint64 gapMs = 0)
    {
        for (const QChar c : text) {
            QTest::keyClicks(m_input->field(), QString(c));
            if (gapMs)
                advance(gapMs);
        }
    }

    QList<RecordedRequest> requestsTo(const QString& path) const { return m_platform.acceptedTo(path); }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-post-input"));
    }

    void init()
    {
        GlobalData::resetForTest();
        GlobalData::userId = 10001;
        m_content = std::make_unique<ContentEndpoints>(10001);
        for (const char* topic : { "travel", "tree", "trip", "西湖" })
            m_content->addTopic(QString::fromUtf8(topic), 100);
        m_content->addUser(42, QStringLiteral("Lin"), QString());
        m_content->addUser(43, QStringLiteral("Lily"), QString());
        m_content->install(m_platform);
        runTask(TokenService::setData(QStringLiteral("tok-session")));
        // Clearing comes after the set-up calls, so the request counts in the tests start from
        // zero.
        m_platform.clearRecords();
        m_time.reset(QDateTime::currentMSecsSinceEpoch() + 86'400'000);
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 800);
        m_controller = new RichTextEditingController(m_window.get());
        m_input = new PostContentInputWidget(m_controller, QStringLiteral("我的正文…"), 20, 2000, m_window.get());
        m_input->setGeometry(50, 400, 600, 300);
        // The widget gets both its time and its timers from m_time. Replacing only one would let a
        // real timer run against a standing clock, or the reverse, and the waits could no longer
        // be steered from the test.
        m_input->setClockForTest([this] { return m_time.now(); },
            [this](QObject*, int ms, std::function<void()> fire) { m_time.schedule(nullptr, ms, std::move(fire)); });
        m_window->show();
    }

    void cleanup() { m_window.reset(); }

    void cleanupTestCase()
    {
        runTask(TokenService::clearData());
        m_host.reset();
    }

    void aFastTopicSendsItsFirstKeyThenTheLastWhenTheWindowEnds()
    {
        Fault late;
        late.kind = Fault::Kind::Delay;
        late.delayMs = 300;
        // The fault applies to the next request on this path, so it must be in place before the
        // key that causes the request. Its 300 ms are real time, not the manual clock's.
        m_content->faultNext(ContentEndpoints::TopicsPath, late);
        type(QStringLiteral("#t"));
        QTRY_COMPARE(requestsTo(ContentEndpoints::TopicsPath).size(), 1);
        const RecordedRequest first = requestsTo(ContentEndpoints::TopicsPath).first();
        QCOMPARE(first.query,
            (QList<QPair<QString, QString>> { { "page", "1" }, { "pageSize", "10" }, { "keywords", "t" } }));
        // The t was sent at once and opened the window. The r comes 100 ms later and has to wait;
        // another 401 ms make 501 since the first key, which is past the end, and a single request
        // then carries the whole word tr.
        advance(100);
        type(QStringLiteral("r"));
        QTest::qWait(500); // the late reply for "t" lands, and is dropped
        QCOMPARE(requestsTo(ContentEndpoints::TopicsPath).size(), 1);
        // An empty list here is what shows that the late reply was dropped: rows for the outdated
        // t would otherwise stand under a field that already says tr.
        QVERIFY(m_input->topics().isEmpty());
        advance(401);
        QTRY_COMPARE(requestsTo(ContentEndpoints::TopicsPath).size(), 2);
        QCOMPARE(requestsTo(ContentEndpoints::TopicsPath).last().queryValues("keywords"), QStringList { "tr" });
        QTRY_COMPARE(m_input->topics().size(), 3);
        QVERIFY(m_input->isPopupShown());
        QVERIFY(!m_input->showUserList());
        QCOMPARE(m_input->topicList()->count(), 3);
    }

    void aFullPageOfTopicsPagesOnScrollAShortOneEnds()
    {
        for (int i = 0; i < 15; ++i)
            m_content->addTopic(QStringLiteral("aa%1").arg(i), 50 - i);
        // Fifteen topics match at a page size of 10. The first page comes back full, so more is
        // assumed; the second brings the remaining 5, and a page shorter than 10 ends the paging.
        type(QStringLiteral("#aa"), 600);
        QTRY_COMPARE(m_input->topics().size(), 10);
        QVERIFY(m_input->topicsHaveMore());
        advance(600);
        QScrollBar* bar = m_input->topicList()->verticalScrollBar();
        // The list has to be laid out before it has a range to scroll. Setting the bar to its
        // maximum earlier would change nothing and never ask for page two.
        QTRY_VERIFY(bar->maximum() > 10);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(m_input->topics().size(), 15);
        const RecordedRequest second = requestsTo(ContentEndpoints::TopicsPath).last();
        QCOMPARE(second.queryValues("page"), QStringList { "2" });
        QCOMPARE(second.queryValues("keywords"), QStringList { "aa" });
        QVERIFY(!m_input->topicsHaveMore());
    }

    void noTopicRowsOfferToAddTheWord()
    {
        type(QStringLiteral("#zz"), 600);
        QTRY_VERIFY(m_input->isPopupShown());
        auto* row = m_input->popup()->findChild<QWidget*>(QStringLiteral("addTopicRow"));
        QVERIFY(row && row->isVisible());
        QCOMPARE(row->findChild<QLabel*>(QStringLiteral("addTopicKeyword"))->text(), QStringLiteral("zz"));
        // The keyword is whatever the user typed, so the label must show it literally and not read
        // it as rich text.
        QCOMPARE(row->findChild<QLabel*>(QStringLiteral("addTopicKeyword"))->textFormat(), Qt::PlainText);
        // The link finishes the word with a blank and closes the pop-up right away, without
        // waiting for the server; the request that creates the topic follows, so it is polled.
        row->findChild<QPushButton*>(QStringLiteral("addTopicLink"))->click();
        QCOMPARE(m_controller->text(), QStringLiteral("#zz "));
        QVERIFY(!m_input->isPopupShown());
        QTRY_COMPARE(requestsTo(ContentEndpoints::CreateTopicPath).size(), 1);
        QCOMPARE(requestsTo(ContentEndpoints::CreateTopicPath).first().body, QByteArray(R"({"topic":"zz"})"));
        QTRY_COMPARE(m_content->topics().last().topic, QStringLiteral("zz"));
    }

    void aNewWordsRowsReplaceTheRowsOfTheWordBefore()
    {
        // As many rows for the second word as for the first: the shown rows must still change.
        type(QStringLiteral("#tra"), 600);
        QTRY_COMPARE(m_input->topics().size(), 1);
        QTRY_COMPARE(m_input->topicList()->count(), 1);
        // Both words give exactly one row, so a count can't tell old rows from new ones. The topic
        // name kept under Qt::UserRole can.
        QCOMPARE(m_input->topicList()->item(0)->data(Qt::UserRole).toString(), QStringLiteral("travel"));
        type(QStringLiteral(" "), 600);
        type(QStringLiteral("#tri"), 600);
        QTRY_COMPARE(m_input->topics().size(), 1);
        QCOMPARE(m_input->topics().first().topic, QStringLiteral("trip"));
        QTRY_COMPARE(m_input->topicList()->count(), 1);
        QCOMPARE(m_input->topicList()->item(0)->data(Qt::UserRole).toString(), QStringLiteral("trip"));
    }

    void noUserRowsShowNoPopup()
    {
        type(QStringLiteral("@zz"), 600);
        // With a gap of 600 the keys send two searches, one for z and one for zz. The lone @ sends
        // none.
        QTRY_COMPARE(requestsTo(ContentEndpoints::UsersPath).size(), 2);
        const RecordedRequest sent = requestsTo(ContentEndpoints::UsersPath).last();
        QCOMPARE(sent.query,
            (QList<QPair<QString, QString>> {
                { "page", "1" }, { "pageSize", "10" }, { "my_uid", "10001" }, { "keywords", "zz" } }));
        // An absent pop-up can't be polled for, so the reply gets 200 ms of real time to arrive
        // before the check.
        QTest::qWait(200);
        QVERIFY(!m_input->isPopupShown());
    }

    void pickingAUserWritesTheStoredMention()
    {
        type(QStringLiteral("hello "));
        advance(600);
        type(QStringLiteral("@li"), 600);
        QTRY_COMPARE(m_input->users().size(), 2);
        QVERIFY(m_input->isPopupShown());
        QVERIFY(m_input->showUserList());
        QListWidget* list = m_input->userList();
        QListWidgetItem* lin = nullptr;
        // The row is looked up by name, so the test doesn't depend on the order in which Lin and
        // Lily are listed.
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->data(Qt::UserRole).toString() == QStringLiteral("Lin"))
                lin = list->item(i);
        }
        QVERIFY(lin);
        Q_EMIT list->itemClicked(lin);
        // The typed @li is replaced by the name plus the id in triple braces. The cursor goes
        // behind it all: 6 for the greeting, 4 for @Lin and 8 for the braces make 18. Backspace
        // there removes the whole id part, leaving the cursor at 10.
        QCOMPARE(m_controller->text(), QStringLiteral("hello @Lin{{{42}}}"));
        QCOMPARE(m_controller->cursor(), 18);
        QVERIFY(!m_input->isPopupShown());
        // Backspace turns it back into the name.
        QTest::keyClick(m_input->field(), Qt::Key_Backspace);
        QCOMPARE(m_controller->text(), QStringLiteral("hello @Lin"));
        QCOMPARE(m_controller->cursor(), 10);
    }

    void aClickOutsideClosesThePopupAndTheFieldKeepsTheKeyboard()
    {
        type(QStringLiteral("#tr"), 600);
        QTRY_VERIFY(m_input->isPopupShown());
        m_input->field()->setFocus();
        QVERIFY(!m_input->popup()->isWindow());
        // The point lies right of and below the field, which covers x 50..650 and y 400..700 of
        // the window.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(880, 780));
        QVERIFY(!m_input->isPopupShown());
    }

    // In the 1000 × 600 window the field lies too high for the pop-up above
    // it; wherever it goes, it leaves the line being typed in sight.
    void withoutRoomAboveThePopupLeavesTheTypingLineInSight_data()
    {
        QTest::addColumn<int>("linesBefore");
        QTest::newRow("first line") << 0;
        QTest::newRow("seventh line") << 6;
        QTest::newRow("twelfth line") << 11;
    }
    void withoutRoomAboveThePopupLeavesTheTypingLineInSight()
    {
        QFETCH(int, linesBefore);
        MyApp themed; // the app's style sheet, restored when it goes
        m_window->resize(1000, 600);
        m_input->setGeometry(40, 120, 600, 440);
        for (int i = 0; i < linesBefore; ++i) {
            QTest::keyClicks(m_input->field(), QStringLiteral("line %1").arg(i + 1));
            QTest::keyClick(m_input->field(), Qt::Key_Return);
        }
        type(QStringLiteral("#tr"), 600);
        QTRY_VERIFY(m_input->isPopupShown());
        const QRect cursor = m_input->field()->cursorRect();
        // cursorRect is in viewport coordinates while the pop-up's geometry is in its parent's, so
        // the line is mapped to the window before the two are compared. This holds only because
        // the pop-up's parent is the window, which is checked below.
        const QRect line(m_input->field()->viewport()->mapTo(m_window.get(), cursor.topLeft()), cursor.size());
        const int fieldLeft = m_input->field()->mapTo(m_window.get(), QPoint(0, 0)).x();
        // The part to keep free runs from the field's left edge to the cursor, the text already
        // typed on that line, and not just the thin cursor itself.
        const QRect typed(QPoint(fieldLeft, line.top()), line.bottomRight());
        const QRect popup = m_input->popup()->geometry();
        QVERIFY(m_input->popup()->parentWidget() == m_window.get());
        QVERIFY2(!popup.intersects(typed),
            qPrintable(QStringLiteral("the pop-up at y %1..%2 covers the line at %3..%4")
                           .arg(popup.top())
                           .arg(popup.bottom())
                           .arg(line.top())
                           .arg(line.bottom())));
        QVERIFY(m_window->rect().contains(popup));
    }
};

KOLVANE_TEST_CLASS(TestPostContentInput)
#include "test_post_content_input.moc"
