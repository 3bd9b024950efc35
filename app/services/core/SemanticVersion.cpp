/*
 * Turns version text into comparable parts and orders two versions by them. Parsing rejects bad
 * text by throwing, so the comparison can rely on three numbers and on pre-release identifiers
 * that are not empty. The original text is kept for display alone: "1.2" and "1.2.0" compare equal
 * but print differently.
 */
#include "services/core/SemanticVersion.h"

#include <QRegularExpression>

SemanticVersion SemanticVersion::parse(const QString& text)
{
    if (text.isEmpty())
        throw VersionFormatError("Cannot parse empty string into version");
    // Group 1 holds the numbers and group 3 the pre-release: "1.2.3-beta.2+7" gives "1.2.3" and
    // "beta.2", while "+7" survives only in m_text.
    static const QRegularExpression pattern(
        QStringLiteral("^([\\d.]+)(-([0-9A-Za-z\\-.]+))?(\\+([0-9A-Za-z\\-.]+))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        throw VersionFormatError("Not a properly formatted version string");

    SemanticVersion version;
    version.m_text = text;
    const QStringList parts = match.captured(1).split(QLatin1Char('.'));
    // "1..2", ".1" or more than three numbers are not versions.
    if (parts.size() > 3)
        throw VersionFormatError("Not a properly formatted version string");
    for (const QString& part : parts) {
        bool ok = false;
        const qulonglong n = part.toULongLong(&ok);
        // Besides an empty part, a number too large for 64 bits ends here.
        if (!ok)
            throw VersionFormatError("Not a properly formatted version string");
        version.m_numbers.append(n);
    }
    // The comparison indexes 0 to 2 without a size check, so "1.2" must become 1, 2, 0.
    while (version.m_numbers.size() < 3)
        version.m_numbers.append(0);
    if (match.hasCaptured(3)) {
        version.m_preRelease = match.captured(3).split(QLatin1Char('.'));
        for (const QString& identifier : std::as_const(version.m_preRelease)) {
            if (identifier.isEmpty())
                throw VersionFormatError("Not a properly formatted version string");
        }
    }
    return version;
}

namespace {
bool isNumeric(const QString& s, qulonglong* value)
{
    bool ok = false;
    *value = s.toULongLong(&ok);
    return ok && !s.startsWith(QLatin1Char('+'));
}
} // namespace

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const
{
    for (int i = 0; i < 3; ++i) {
        if (m_numbers[i] != other.m_numbers[i])
            return m_numbers[i] <=> other.m_numbers[i];
    }
    // A pre-release sorts before the release it leads to.
    if (m_preRelease.isEmpty() || other.m_preRelease.isEmpty())
        return m_preRelease.isEmpty() <=> other.m_preRelease.isEmpty();
    // Identifiers are compared pairwise and the first difference decides: in "rc.2" against
    // "rc.10" the "rc" parts tie, then 2 < 10 as numbers, where a text comparison would put "10"
    // first.
    const qsizetype common = std::min(m_preRelease.size(), other.m_preRelease.size());
    for (qsizetype i = 0; i < common; ++i) {
        const QString& a = m_preRelease[i];
        const QString& b = other.m_preRelease[i];
        qulonglong na = 0, nb = 0;
        const bool aNumeric = isNumeric(a, &na);
        const bool bNumeric = isNumeric(b, &nb);
        if (aNumeric && bNumeric) {
            if (na != nb)
                return na <=> nb;
        } else if (aNumeric != bNumeric) {
            // Numeric identifiers have lower precedence than alphanumeric ones.
            return aNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (const int c = QString::compare(a, b, Qt::CaseSensitive); c != 0) {
            return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
        }
    }
    // With all shared identifiers equal the longer list is the later version: "alpha" sorts before
    // "alpha.1".
    return m_preRelease.size() <=> other.m_preRelease.size();
}
