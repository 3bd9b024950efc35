/*
 * Turns the query part of a link into an ordered list of key and value texts, and back again.
 * fromQueryString stores the texts decoded and toQueryString encodes them on the way out. The
 * typed readers integer, statusList and flag all go through value, so they share its choice among
 * repeated keys, and text that does not parse becomes a default or is dropped.
 */
#include "router/RouteQuery.h"

#include <QUrl>

namespace {
QString decodeComponent(QString text)
{
    // Has to come before percent-decoding, or a "+" sent as %2B would become a blank too:
    // "a+b%2Bc" gives "a b+c".
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QString encodeComponent(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }
} // namespace

void RouteQuery::set(const QString& key, const QString& value)
{
    for (auto& item : m_items) {
        if (item.first == key) {
            item.second = value;
            return;
        }
    }
    m_items.append({ key, value });
}

std::optional<QString> RouteQuery::value(const QString& key) const
{
    for (auto it = m_items.crbegin(); it != m_items.crend(); ++it) {
        if (it->first == key)
            return it->second;
    }
    return std::nullopt;
}

QString RouteQuery::toQueryString() const
{
    QStringList parts;
    for (const auto& [key, value] : m_items)
        parts << encodeComponent(key) + QLatin1Char('=') + encodeComponent(value);
    return parts.join(QLatin1Char('&'));
}

RouteQuery RouteQuery::fromQueryString(const QString& query)
{
    RouteQuery result;
    for (const QString& part : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first "=" separates, so "a=b=c" gives "a" and "b=c".
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals < 0)
            result.m_items.append({ decodeComponent(part), QString() });
        else
            result.m_items.append({ decodeComponent(part.left(equals)), decodeComponent(part.mid(equals + 1)) });
    }
    return result;
}

qint64 RouteQuery::integer(const QString& key) const
{
    bool ok = false;
    const qint64 number = value(key).value_or(QStringLiteral("0")).toLongLong(&ok, 10);
    return ok ? number : 0;
}

QList<int> RouteQuery::statusList(const QString& key, const QList<int>& fallback) const
{
    const std::optional<QString> text = value(key);
    if (!text)
        return fallback;
    QList<int> statuses;
    // "1,x,,3" gives 1 and 3; an empty text gives an empty list, not the fallback.
    for (const QString& piece : text->split(QLatin1Char(','))) {
        bool ok = false;
        const int status = piece.toInt(&ok, 10);
        if (ok)
            statuses.append(status);
    }
    return statuses;
}

bool RouteQuery::flag(const QString& key) const { return value(key) == QStringLiteral("true"); }
