/*
 * Runs two static functions over tables of plain text, with no widget or network involved.
 * handleChange takes the text before and after a change plus the cursor, and answers with a
 * replacement text, a search to start or a reset; buildTextSpan cuts a text into runs that are
 * plain, accented or hidden. The tables pin down where trigger words end and which parts of a
 * stored mention stay visible.
 */
#include "SuiteMain.h"
#include "widgets/imageEditor/PostContentInputWidget.h"
#include "widgets/imageEditor/RichTextEditingController.h"

#include <QTest>

using Outcome = PostContentInputWidget::ChangeOutcome;
using Action = Outcome::Action;
using Run = RichTextEditingController::Run;

Q_DECLARE_METATYPE(Outcome)

// The body's change handling and styling, as pure steps over text and cursor.
class TestPostTextChange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changes_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<Outcome>("expected");
        const auto outcome = [](std::optional<QString> text, int cursor, bool hide, Action action,
                                 const QString& key = {}, int index = 0) {
            Outcome o;
            o.text = std::move(text);
            o.cursor = cursor;
            o.hidePopup = hide;
            o.action = action;
            o.key = key;
            o.matchIndex = index;
            return o;
        };
        // The replacement is built from the previous text with the mention's id part taken out, so
        // one backspace removes all 8 characters of {{{42}}} and the cursor lands behind the name,
        // at 7. The search key still comes from the changed text, which is why it has only two
        // closing braces.
        QTest::newRow("backspace at a mention's end")
            << "hi @Lin{{{42}}}"
            << "hi @Lin{{{42}}" << 14
            << outcome(QStringLiteral("hi @Lin"), 7, true, Action::Users, QStringLiteral("Lin{{{42}}"), 0);
        QTest::newRow("deleting the character after it")
            << "@Lin{{{42}}}!"
            << "@Lin{{{42}}}" << 12
            << outcome(QStringLiteral("@Lin!"), 4, true, Action::Users, QStringLiteral("Lin{{{42}}}"), 0);
        // Nothing is left in the changed text to search for, so the action is Nothing, yet the
        // previous text comes back without the id.
        QTest::newRow("select-all delete of a text that starts with a mention")
            << "@Lin{{{42}}} nice"
            << "" << 0 << outcome(QStringLiteral("@Lin nice"), 4, true, Action::Nothing);
        // The last trigger word before the cursor decides, whichever sign it has. matchIndex
        // counts from zero among words of the same sign: @li is the second trigger word here but
        // the first user word, so its index is 0.
        QTest::newRow("a # word before an @ word")
            << ""
            << "#travel @li" << 11 << outcome(std::nullopt, 0, false, Action::Users, QStringLiteral("li"), 0);
        QTest::newRow("an @ word before a # word")
            << ""
            << "@li #tr" << 7 << outcome(std::nullopt, 0, false, Action::Topics, QStringLiteral("tr"), 0);
        QTest::newRow("the second topic")
            << ""
            << "#a x #bc" << 8 << outcome(std::nullopt, 0, false, Action::Topics, QStringLiteral("bc"), 1);
        // The key stops at the first blank even when the cursor is further on, as here after the
        // last character. A blank directly before the cursor resets instead.
        QTest::newRow("a key ended by an ideographic space")
            << "" << QString::fromUtf8("#旅行\u3000好") << 5
            << outcome(std::nullopt, 0, false, Action::Topics, QStringLiteral("旅行"), 0);
        QTest::newRow("a key ended by a no-break space is still found")
            << "" << QString::fromUtf8("@ab\u00A0c") << 5
            << outcome(std::nullopt, 0, false, Action::Users, QStringLiteral("ab"), 0);
        QTest::newRow("a blank before the cursor resets")
            << ""
            << "#tr " << 4 << outcome(std::nullopt, 0, false, Action::Reset);
        QTest::newRow("a lone # resets") << ""
                                         << "ab #" << 4 << outcome(std::nullopt, 0, false, Action::Reset);
        QTest::newRow("a deletion to the start") << "abc"
                                                 << "bc" << 0 << outcome(std::nullopt, 0, true, Action::Reset);
        QTest::newRow("no trigger word") << ""
                                         << "hello" << 5 << outcome(std::nullopt, 0, false, Action::Reset);
        QTest::newRow("typing after a picked topic searches it again")
            << "#travel "
            << "#travel n" << 9 << outcome(std::nullopt, 0, false, Action::Topics, QStringLiteral("travel"), 0);
        // With an empty previous text the same mention counts as typed and not as the result of a
        // deletion, so its id stays and the pop-up isn't hidden.
        QTest::newRow("a first change after a loaded text is no deletion")
            << ""
            << "@Lin{{{42}}}" << 12 << outcome(std::nullopt, 0, false, Action::Users, QStringLiteral("Lin{{{42}}}"), 0);
        QTest::newRow("a digit is 0-9 only")
            << "" << QString::fromUtf8("@A{{{４２}}}") << 10
            << outcome(std::nullopt, 0, false, Action::Users, QString::fromUtf8("A{{{４２}}}"), 0);
    }
    void changes()
    {
        QFETCH(QString, previous);
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(Outcome, expected);
        const Outcome got = PostContentInputWidget::handleChange(previous, text, cursor);
        // The text is an optional: unset means the field keeps what it has. The cursor has a
        // meaning only along with a replacement, so it is compared only then.
        QCOMPARE(got.text, expected.text);
        if (expected.text)
            QCOMPARE(got.cursor, expected.cursor);
        QCOMPARE(got.hidePopup, expected.hidePopup);
        QCOMPARE(int(got.action), int(expected.action));
        QCOMPARE(got.key, expected.key);
        QCOMPARE(got.matchIndex, expected.matchIndex);
    }

    void runsCoverEveryCharacterOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("hidden");
        QTest::newRow("plain") << "just words" << 0;
        QTest::newRow("mention and topic") << "hi @Lin{{{42}}} at #西湖 now" << 8;
        QTest::newRow("# inside a mention's name") << "@a#b{{{7}}} x" << 7;
        // The topic run takes in everything up to a blank, including the @ and the braces, so no
        // id is hidden.
        QTest::newRow("mention right after a topic word") << "#trip@Lin{{{42}}}" << 0;
        QTest::newRow("unrecognised mention with a blank") << "@Li n{{{42}}}" << 0;
        // Greedy as the pattern is: one mention named "a{{{1}}}@b".
        QTest::newRow("two mentions back to back") << "@a{{{1}}}@b{{{22}}}" << 8;
    }
    void runsCoverEveryCharacterOnce()
    {
        QFETCH(QString, text);
        QFETCH(int, hidden);
        const QList<Run> runs = RichTextEditingController::buildTextSpan(text);
        QString rebuilt;
        int p = 0;
        int hiddenCount = 0;
        // Each run must begin where the one before ended and must not be empty, which rules out
        // gaps and overlaps inside the text. The comparison with the whole text afterwards catches
        // an end that no run covers.
        for (const Run& run : runs) {
            QCOMPARE(run.start, p);
            QVERIFY(run.length > 0);
            rebuilt += text.mid(run.start, run.length);
            if (run.look == Run::Look::Hidden)
                hiddenCount += run.length;
            p = run.start + run.length;
        }
        QCOMPARE(rebuilt, text);
        QCOMPARE(hiddenCount, hidden);
    }

    void aMentionShowsItsNameInAccentAndHidesItsId()
    {
        const QList<Run> runs = RichTextEditingController::buildTextSpan(QStringLiteral("hello @Lin{{{42}}}"));
        // Runs hold a start and a length: 6 plain characters, 4 for @Lin, then 8 hidden ones from
        // 10 up to the end at 18.
        QCOMPARE(runs,
            (QList<Run> {
                Run { 0, 6, Run::Look::Plain }, Run { 6, 4, Run::Look::Accent }, Run { 10, 8, Run::Look::Hidden } }));
    }
};

KOLVANE_TEST_CLASS(TestPostTextChange)
#include "test_post_text_change.moc"
