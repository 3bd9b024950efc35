/*
 * Builds the three patterns on first use and flattens Qt's match objects into plain Match values,
 * in text order and without overlaps. The callers rely on that order when they keep a match's
 * index.
 */
#include "widgets/imageEditor/PostTextPatterns.h"

namespace posttext {

namespace {
// ECMAScript's white space and line terminators, as a class body.
const QString Blank
    = QStringLiteral("\\t\\n\\x{000B}\\f\\r "
                     "\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");

QRegularExpression make(const QString& body)
{
    QRegularExpression re(body);
    Q_ASSERT(re.isValid());
    return re;
}
} // namespace

const QRegularExpression& mentionPattern()
{
    // The name class also admits braces, so the match backs off until the id part fits:
    // "@bob{{{7}}}" gives "bob" and "7".
    static const QRegularExpression re = make(QStringLiteral("@([^%1<>]+)\\{\\{\\{([0-9]+)\\}\\}\\}").arg(Blank));
    return re;
}

const QRegularExpression& userTriggerPattern()
{
    static const QRegularExpression re = make(QStringLiteral("@([^%1<>]+)").arg(Blank));
    return re;
}

const QRegularExpression& topicPattern()
{
    static const QRegularExpression re = make(QStringLiteral("#([^%1<>]+)").arg(Blank));
    return re;
}

QList<Match> matches(const QRegularExpression& pattern, const QString& text)
{
    QList<Match> out;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        Match match;
        match.start = static_cast<int>(m.capturedStart(0));
        match.end = static_cast<int>(m.capturedEnd(0));
        match.group1 = m.captured(1);
        // Only the mention pattern has a second group; for the others group2 stays empty.
        match.group2 = pattern.captureCount() >= 2 ? m.captured(2) : QString();
        out.append(match);
    }
    return out;
}

} // namespace posttext
