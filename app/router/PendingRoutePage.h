#pragma once

#include "app_export.h"

#include <QVariantMap>
#include <QWidget>

// Stands in for a page that is not part of the client yet: shows the route's
// path and keeps the values the real page will be built with.
class APP_EXPORT PendingRoutePage : public QWidget {
    Q_OBJECT
public:
    PendingRoutePage(const QString& path, const QVariantMap& arguments, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    QVariantMap arguments() const { return m_arguments; }

private:
    QString m_path;
    QVariantMap m_arguments;
};
