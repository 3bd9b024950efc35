#pragma once

#include "app_export.h"
#include "router/RouteDefinition.h"

#include <QList>

// Every page the client can show, by path and by name.
class APP_EXPORT RouteTable {
public:
    static const QList<RouteDefinition>& routes();
    static const RouteDefinition* byPath(const QString& path);
    static const RouteDefinition* byName(const QString& name);

    // Where "/calendar" reads the signed-in user's id when it is built; the
    // session values are wired in at start-up. Without a source the id is 0.
    static void setUserIdSource(std::function<qint64()> source);
};
