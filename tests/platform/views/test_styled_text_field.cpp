/*
 * Drives a `StyledTextField` with key events, inserted text and clipboard data, and reads back its
 * text, cursor and `userEdited` signal. The signal carries the text and the cursor position as
 * they are after the change. Two measures are in play: the limit counts grapheme clusters, while
 * cursor positions and style runs count UTF-16 units. The last test compares a field with hidden
 * text to a second field that never had it, pixel by pixel.
 */
#include "SuiteMain.h"
#include "platform/views/StyledTextField.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

using kolvane::views::StyledTextField;
using Run = StyledTextField::Run;

// The styled text field: user changes told apart from the program's, limits
// in user-perceived characters, plain pasting, hidden runs without width.
class TestStyledTextField : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void graphemes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("ascii") << "abc" << 3;
        QTest::newRow("chinese") << "作品标题" << 4;
        // The flag is two regional indicators of two UTF-16 units each, so the string has 6 units
        // but 3 graphemes.
        QTest::newRow("flag is one") << QString::fromUtf8("a🇨🇳b") << 3;
        // The e and the combining accent after it are two units and one grapheme.
        QTest::newRow("accent is one") << QString::fromUtf8("e\u0301x") << 2;
        QTest::newRow("emoji outside the BMP") << QString::fromUtf8("😀😀") << 2;
    }
    void graphemes()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(StyledTextField::graphemeCount(text), count);
        // Cutting at the text's own count must give it back whole, with no unit lost from the last
        // cluster.
        QCOMPARE(StyledTextField::firstGraphemes(text, count), text);
    }

    void typingIsTheUsersProgramTextIsNot()
    {
        StyledTextField field(true);
        field.show();
        QSignalSpy edits(&field, &StyledTextField::userEdited);
        field.setProgramText(QStringLiteral("loaded"));
        QCOMPARE(edits.size(), 0);
        // Program text leaves the cursor at its end, which is why the keys typed next are
        // appended.
        QCOMPARE(field.cursorPosition(), 6);
        QTest::keyClicks(&field, QStringLiteral("ab"));
        // One signal for each key; the last one reports both letters and position 6 + 2 = 8.
        QCOMPARE(edits.size(), 2);
        QCOMPARE(edits.last().at(0).toString(), QStringLiteral("loadedab"));
        QCOMPARE(edits.last().at(1).toInt(), 8);
        QTest::keyClick(&field, Qt::Key_Backspace);
        QCOMPARE(edits.last().at(0).toString(), QStringLiteral("loadeda"));
        QCOMPARE(edits.last().at(1).toInt(), 7);
        // An undo is the user's change too, and reports the text it brings back.
        field.undo();
        QCOMPARE(edits.last().at(0).toString(), QStringLiteral("loadedab"));
    }

    void theLimitCutsAtCharacterBoundaries()
    {
        StyledTextField field(false);
        field.setCharacterLimit(3);
        field.show();
        QSignalSpy edits(&field, &StyledTextField::userEdited);
        QTest::keyClicks(&field, QStringLiteral("ab"));
        // After "ab" there is room for one more grapheme: the first flag goes in whole and the
        // second is dropped. A limit of 3 UTF-16 units would split the first flag instead.
        field.insertPlainText(QString::fromUtf8("🇨🇳🇯🇵"));
        QCOMPARE(field.text(), QString::fromUtf8("ab🇨🇳"));
        // The signal must carry the text after the cut, never the longer text before it.
        QCOMPARE(edits.last().at(0).toString(), QString::fromUtf8("ab🇨🇳"));
        QTest::keyClicks(&field, QStringLiteral("z"));
        QCOMPARE(field.text(), QString::fromUtf8("ab🇨🇳"));
    }

    void oneLineStaysOneLine()
    {
        StyledTextField field(false);
        field.show();
        QTest::keyClicks(&field, QStringLiteral("a"));
        QTest::keyClick(&field, Qt::Key_Return);
        // The line break inside inserted text is dropped, not turned into a space, and the Return
        // before it adds nothing.
        field.insertPlainText(QStringLiteral("b\nc"));
        QCOMPARE(field.text(), QStringLiteral("abc"));
    }

    void pastingTakesPlainTextOnly()
    {
        StyledTextField field(true);
        field.show();
        QSignalSpy edits(&field, &StyledTextField::userEdited);
        // Both forms are offered, so the field has to pick the plain one. The clipboard takes
        // ownership of the object, so it is not deleted here.
        auto* mime = new QMimeData;
        mime->setHtml(QStringLiteral("<b>粗体</b>"));
        mime->setText(QStringLiteral("粗体"));
        QApplication::clipboard()->setMimeData(mime);
        field.paste();
        QCOMPARE(field.text(), QStringLiteral("粗体"));
        // The right words alone do not prove a plain paste, since bold could survive as a
        // character format; hence the look at each fragment.
        for (QTextBlock block = field.document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it)
                QVERIFY(it.fragment().charFormat().fontWeight() != QFont::Bold);
        }
        // A paste is one change with one signal, however many characters it brings.
        QCOMPARE(edits.size(), 1);
    }

    void aHiddenRunTakesNoWidthButKeepsCursorPositions()
    {
        StyledTextField field(true);
        field.resize(400, 120);
        field.setStyler([](const QString& text) {
            QList<Run> runs;
            const qsizetype at = text.indexOf(QStringLiteral("{{{"));
            if (at < 0)
                return runs;
            // In "@Lin{{{42}}}x" the opening braces start at 4 and the closing ones at 9, so `end`
            // is 12: the accent covers 0 to 3, the hidden run 4 to 11, and x has no run. The
            // closing braces must be present.
            const qsizetype end = text.indexOf(QStringLiteral("}}}"), at) + 3;
            runs.append(Run { 0, int(at), Run::Look::Accent });
            runs.append(Run { int(at), int(end - at), Run::Look::Hidden });
            return runs;
        });
        field.show();
        field.setProgramText(QStringLiteral("@Lin{{{42}}}x"));
        QTextCursor c = field.textCursor();
        // Positions 4 and 12 are the two ends of the hidden run, so their x may differ by a pixel
        // of rounding at most.
        c.setPosition(4);
        const int beforeHidden = field.cursorRect(c).x();
        c.setPosition(12);
        const int afterHidden = field.cursorRect(c).x();
        QVERIFY2(qAbs(afterHidden - beforeHidden) <= 1,
            qPrintable(QStringLiteral("%1 vs %2").arg(beforeHidden).arg(afterHidden)));
        // Every hidden character is still a place for the cursor.
        c.setPosition(4);
        field.setTextCursor(c);
        // Eight presses for eight hidden characters; a cursor that jumped over the run would end
        // past 12.
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(&field, Qt::Key_Right);
        QCOMPARE(field.cursorPosition(), 12);

        // On screen the field looks as if only "@Lin" and "x" were there.
        StyledTextField plain(true);
        plain.resize(400, 120);
        plain.setStyler([](const QString&) { return QList<Run> { Run { 0, 4, Run::Look::Accent } }; });
        plain.show();
        plain.setProgramText(QStringLiteral("@Linx"));
        // Cursor and focus may show in a grab, so both fields get the cursor at the start and lose
        // the focus before they are compared.
        field.setTextCursor(QTextCursor(field.document()));
        plain.setTextCursor(QTextCursor(plain.document()));
        field.clearFocus();
        plain.clearFocus();
        QCOMPARE(field.viewport()->grab().toImage(), plain.viewport()->grab().toImage());
    }
};

KOLVANE_TEST_CLASS(TestStyledTextField)
#include "test_styled_text_field.moc"
