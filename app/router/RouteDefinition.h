#pragma once

#include "router/RouteQuery.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;

// One entry of the route table. A page is built from the values its route
// reads out of the query, anew on every navigation to it.
struct RouteDefinition {
    QString path;
    QString name;
    // Shown inside the navigation shell (every page but sign-in).
    bool inShell = true;
    // The page's constructor values; nothing when the query cannot make the page.
    std::function<std::optional<QVariantMap>(const RouteQuery&)> arguments;
    std::function<QWidget*(const QVariantMap&)> build;
};
