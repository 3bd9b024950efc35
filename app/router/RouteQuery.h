#pragma once

#include "app_export.h"

#include <QList>
#include <QPair>
#include <QString>

#include <initializer_list>
#include <optional>

// The query parameters of one location, as texts, in the order given.
class APP_EXPORT RouteQuery {
public:
    RouteQuery() = default;
    RouteQuery(std::initializer_list<QPair<QString, QString>> items)
        : m_items(items)
    {
    }

    void set(const QString& key, const QString& value);
    // The last value given for the key, as the parameters of a link are read.
    std::optional<QString> value(const QString& key) const;
    bool isEmpty() const { return m_items.isEmpty(); }
    const QList<QPair<QString, QString>>& items() const { return m_items; }

    // "key=value&..." with every character but the unreserved ones encoded;
    // empty without parameters.
    QString toQueryString() const;
    // Reads a query string; "+" stands for a blank, as in links from forms.
    static RouteQuery fromQueryString(const QString& query);

    // Integer parameter: missing or not a decimal integer gives 0.
    qint64 integer(const QString& key) const;
    // Status list: missing gives the fallback; otherwise the pieces between
    // commas that read as decimal integers, in order (possibly none).
    QList<int> statusList(const QString& key, const QList<int>& fallback) const;
    // True exactly when the text is "true".
    bool flag(const QString& key) const;

    bool operator==(const RouteQuery& other) const { return m_items == other.m_items; }

private:
    QList<QPair<QString, QString>> m_items;
};
