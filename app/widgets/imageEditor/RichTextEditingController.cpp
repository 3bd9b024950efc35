/*
 * Keeps a post's text and cursor while no field is attached and hands both over once there is one;
 * from then on reads come from the field itself. The field is given buildTextSpan as its styler,
 * which works from the text alone and needs no controller state. That function finds mentions and
 * topics by pattern, sorts them by start and walks the text once, cutting it into plain, accented
 * and hidden runs.
 */
#include "widgets/imageEditor/RichTextEditingController.h"

#include "widgets/imageEditor/PostTextPatterns.h"

#include <algorithm>

using kolvane::views::StyledTextField;

RichTextEditingController::RichTextEditingController(QObject* parent)
    : QObject(parent)
{
}

void RichTextEditingController::attach(StyledTextField* field)
{
    // With a null field, text() and cursor() fall back to the values last given to setText(), not
    // to what an earlier field held.
    m_field = field;
    if (!field)
        return;
    field->setStyler(&RichTextEditingController::buildTextSpan);
    field->setProgramText(m_text, m_cursor);
}

QString RichTextEditingController::text() const { return m_field ? m_field->text() : m_text; }

int RichTextEditingController::cursor() const { return m_field ? m_field->cursorPosition() : m_cursor; }

void RichTextEditingController::setText(const QString& text, int cursor)
{
    m_text = text;
    m_cursor = cursor < 0 ? static_cast<int>(text.size()) : cursor;
    if (m_field)
        m_field->setProgramText(text, cursor);
}

QList<RichTextEditingController::Run> RichTextEditingController::buildTextSpan(const QString& text)
{
    struct Found {
        posttext::Match match;
        bool mention;
    };
    QList<Found> found;
    for (const posttext::Match& m : posttext::matches(posttext::mentionPattern(), text))
        found.append(Found { m, true });
    for (const posttext::Match& m : posttext::matches(posttext::topicPattern(), text))
        found.append(Found { m, false });
    // Mentions were appended first and the sort is stable, so a mention goes before a topic that
    // starts at the same place and wins.
    std::stable_sort(
        found.begin(), found.end(), [](const Found& a, const Found& b) { return a.match.start < b.match.start; });

    QList<Run> runs;
    const auto add = [&runs](int start, int length, Run::Look look) {
        // Matches that touch, or one at the very start or end, leave a gap of length 0, which gets
        // no run.
        if (length > 0)
            runs.append(Run { start, length, look });
    };
    int p = 0;
    for (const Found& f : found) {
        // A match that begins inside one already drawn is left to it.
        if (f.match.start < p)
            continue;
        add(p, f.match.start - p, Run::Look::Plain);
        if (f.mention) {
            // The 1 is for the "@". For "@ann{{{7}}}" at 5 with group1 "ann", shown is 4: the
            // accent run covers 5 to 8 and the hidden run starts at 9 with length 7.
            const int shown = 1 + static_cast<int>(f.match.group1.size());
            add(f.match.start, shown, Run::Look::Accent);
            add(f.match.start + shown, f.match.end - f.match.start - shown, Run::Look::Hidden);
        } else {
            add(f.match.start, f.match.end - f.match.start, Run::Look::Accent);
        }
        p = f.match.end;
    }
    add(p, static_cast<int>(text.size()) - p, Run::Look::Plain);
    return runs;
}
