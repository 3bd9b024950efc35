#include "services/core/SqlSecureServe.h"

#include <QRegularExpression>

QString SqlSecureServe::preprocessKeywords(const QString& text)
{
    QString cleaned = text;
    cleaned.remove(QLatin1Char('\''));
    cleaned.remove(QLatin1Char('='));
    cleaned.remove(QLatin1Char('"'));

    // Unicode-aware \s (ideographic space, no-break space ...) plus the byte
    // order mark, which pasted text often carries.
    static const QRegularExpression whitespace(
        QStringLiteral("[\\s\\x{FEFF}]+"), QRegularExpression::UseUnicodePropertiesOption);
    cleaned.replace(whitespace, QStringLiteral(" "));
    if (cleaned.startsWith(QLatin1Char(' ')))
        cleaned.remove(0, 1);
    if (cleaned.endsWith(QLatin1Char(' ')))
        cleaned.chop(1);

    if (cleaned.size() > MaxLength) {
        qsizetype keep = MaxLength;
        // Never leave half of a surrogate pair behind: the server would get
        // an unencodable character.
        if (cleaned.at(keep - 1).isHighSurrogate())
            --keep;
        cleaned.truncate(keep);
    }
    return cleaned;
}
