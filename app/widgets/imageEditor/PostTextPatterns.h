#pragma once

#include "app_export.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

// The stored forms of topics and mentions in a post's body and the patterns
// that find them. Written as ECMAScript reads them: "\s" is that syntax's
// white space (ASCII blanks and line ends, U+00A0, U+1680, U+2000–U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF), not Perl's, and "\d" is
// 0–9 only. Positions are UTF-16 units, as QString counts them.
namespace posttext {

// "@name{{{id}}}": 1 the name, 2 the id.
APP_EXPORT const QRegularExpression& mentionPattern();
// "@key": 1 the key (also matches a whole stored mention).
APP_EXPORT const QRegularExpression& userTriggerPattern();
// "#key": 1 the key.
APP_EXPORT const QRegularExpression& topicPattern();

struct Match {
    int start = 0;
    int end = 0; // after the last character
    QString group1;
    QString group2;
    bool operator==(const Match&) const = default;
};
APP_EXPORT QList<Match> matches(const QRegularExpression& pattern, const QString& text);

} // namespace posttext
