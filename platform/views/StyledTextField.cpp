/*
 * Styles an editor's text by runs the program supplies, keeps the field as tall as its text needs
 * and filters what the user enters. Document changes arrive in onContentsChanged, which strips
 * line breaks from a one-line field, runs the validator, cuts to the limit, writes a corrected
 * text back and then emits userEdited. Two flags mark changes made by the code itself,
 * m_programSetting for setProgramText and m_fixing for the write-back, so that neither is taken
 * for typing. A highlighter asks the styler for runs and clips them to each block.
 */
#include "platform/views/StyledTextField.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QValidator>

namespace kolvane::views {

namespace {

// Lays the field's runs over each block without touching the document, so
// styling never counts as an edit.
class RunHighlighter : public QSyntaxHighlighter {
public:
    explicit RunHighlighter(QTextDocument* document)
        : QSyntaxHighlighter(document)
    {
    }

    StyledTextField::Styler styler;
    QColor accent = QColor(0x17, 0x78, 0xFF);

protected:
    void highlightBlock(const QString& blockText) override
    {
        if (!styler)
            return;
        // This function runs once per block while the runs cover the whole text, so the styler is
        // asked only when the revision or length has changed, and the blocks share its answer.
        // toPlainText puts one newline for each block separator, which keeps positions in it equal
        // to document positions.
        const int revision = document()->revision();
        if (revision != m_revision || m_length != document()->characterCount()) {
            m_runs = styler(document()->toPlainText());
            m_revision = revision;
            m_length = document()->characterCount();
        }
        // A block at 10 with 5 characters spans 10 to 15. A run at 8 of length 4 ends at 12, so 10
        // to 12 is styled, passed on as start 0 and count 2. A run outside the block ends up with
        // start >= end and is skipped.
        const int blockStart = currentBlock().position();
        const int blockEnd = blockStart + static_cast<int>(blockText.size());
        for (const StyledTextField::Run& run : m_runs) {
            const int start = std::max(run.start, blockStart);
            const int end = std::min(run.start + run.length, blockEnd);
            if (start >= end || run.look == StyledTextField::Run::Look::Plain)
                continue;
            QTextCharFormat format;
            if (run.look == StyledTextField::Run::Look::Accent) {
                format.setForeground(accent);
            } else {
                // No colour, the smallest size and no advance: the characters
                // stay in the text and under the cursor but show nothing.
                format.setForeground(Qt::transparent);
                format.setFontPointSize(1);
                format.setFontLetterSpacingType(QFont::PercentageSpacing);
                // 1 %: Qt reads 0 as "not set".
                format.setFontLetterSpacing(1.0);
                format.setFontKerning(false);
            }
            // setFormat replaces what was set before, so where runs overlap the later one in the
            // list wins.
            setFormat(start - blockStart, end - start, format);
        }
    }

private:
    QList<StyledTextField::Run> m_runs;
    int m_revision = -1;
    int m_length = -1;
};

} // namespace

StyledTextField::StyledTextField(bool multiLine, QWidget* parent)
    : QTextEdit(parent)
    , m_multiLine(multiLine)
{
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setLineWrapMode(multiLine ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    // No vertical bar is needed, because updateHeight makes the field as tall as its content.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!multiLine)
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_highlighter = new RunHighlighter(document());
    connect(this, &QTextEdit::textChanged, this, &StyledTextField::onContentsChanged);
    updateHeight();
}

void StyledTextField::setStyler(Styler styler)
{
    // The member has the base type because RunHighlighter is local to this source file. The
    // constructor creates exactly that type, so the static_cast holds.
    static_cast<RunHighlighter*>(m_highlighter)->styler = std::move(styler);
    m_highlighter->rehighlight();
}

void StyledTextField::setAccentColor(const QColor& colour)
{
    static_cast<RunHighlighter*>(m_highlighter)->accent = colour;
    m_highlighter->rehighlight();
}

void StyledTextField::setMinimumLines(int lines)
{
    m_minimumLines = std::max(1, lines);
    updateHeight();
}

int StyledTextField::cursorPosition() const { return textCursor().position(); }

// Applies neither the validator nor the limit; only a one-line field loses its line breaks.
// setPlainText emits textChanged before it returns, so the flag has to be up around it.
void StyledTextField::setProgramText(const QString& text, int cursor)
{
    m_programSetting = true;
    setPlainText(m_multiLine ? text : QString(text).remove(QLatin1Char('\n')));
    QTextCursor c = textCursor();
    const int end = static_cast<int>(toPlainText().size());
    c.setPosition(cursor < 0 ? end : std::clamp(cursor, 0, end));
    setTextCursor(c);
    // The next change is compared with this text, so a signal that leaves it as the program set it
    // is not reported as an edit.
    m_lastText = toPlainText();
    m_programSetting = false;
    updateHeight();
}

int StyledTextField::graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Each boundary after the start closes one character, and -1 marks the end. An "e" followed by
    // a combining accent is two units but counts as 1; an empty text counts as 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// A text with fewer characters than asked for comes back whole, and a count of 0 or less gives an
// empty one.
QString StyledTextField::firstGraphemes(const QString& text, int graphemes)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < graphemes; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

void StyledTextField::onContentsChanged()
{
    if (m_programSetting || m_fixing) {
        updateHeight();
        return;
    }
    QString text = toPlainText();
    int cursor = cursorPosition();
    const QString before = text;
    if (!m_multiLine)
        text.remove(QLatin1Char('\n'));
    // The validator may change text and cursor in place; its verdict is not used. The limit
    // follows, so characters the validator dropped do not use up places.
    if (m_validator)
        m_validator->validate(text, cursor);
    if (m_limit > 0 && graphemeCount(text) > m_limit)
        text = firstGraphemes(text, m_limit);
    // With a limit of 5, typing "f" after "abcde" gives 6 characters and cursor 6. One character
    // is cut, so the cursor goes back to 5.
    if (text != before) {
        // The refused part leaves as if it had never been typed.
        cursor = std::clamp(cursor - static_cast<int>(before.size() - text.size()), 0, static_cast<int>(text.size()));
        // The write-back emits textChanged and re-enters this function, where the flag reduces the
        // nested call to a height update. Inserting through a cursor keeps the undo history, which
        // setPlainText would clear.
        m_fixing = true;
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        all.insertText(text);
        QTextCursor c = textCursor();
        c.setPosition(cursor);
        setTextCursor(c);
        m_fixing = false;
    }
    updateHeight();
    // textChanged also comes for formatting, and a refused character leaves the text as it was.
    // Neither is an edit to report.
    if (text == m_lastText)
        return;
    m_lastText = text;
    Q_EMIT userEdited(text, cursor);
}

void StyledTextField::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText())
        textCursor().insertText(source->text());
}

bool StyledTextField::canInsertFromMimeData(const QMimeData* source) const { return source && source->hasText(); }

void StyledTextField::keyPressEvent(QKeyEvent* event)
{
    // The ignored event goes on to the parent, so a dialog can use Return for its own purpose.
    if (!m_multiLine && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->ignore();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void StyledTextField::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    updateHeight();
}

// The document's height includes its margins, which are taken off here because frame adds them.
// With line spacing 20, a minimum of 2 lines, margin 4 and frame width 1, an empty field is 40 +
// 10 = 50 high; a document 68 high gives 60 + 10 = 70.
void StyledTextField::updateHeight()
{
    const int line = fontMetrics().lineSpacing();
    const int frame = 2 * frameWidth() + static_cast<int>(2 * document()->documentMargin());
    int content = line * m_minimumLines;
    if (m_multiLine)
        content = std::max(content,
            static_cast<int>(document()->documentLayout()->documentSize().height())
                - static_cast<int>(2 * document()->documentMargin()));
    const int height = content + frame;
    // setFixedHeight causes a resize event, which calls this function again. The comparison ends
    // that circle.
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}

// Both hints report the height set by updateHeight, so a layout does not work with QTextEdit's own
// taller default.
QSize StyledTextField::sizeHint() const { return QSize(QTextEdit::sizeHint().width(), height()); }
QSize StyledTextField::minimumSizeHint() const { return QSize(QTextEdit::minimumSizeHint().width(), height()); }

} // namespace kolvane::views
