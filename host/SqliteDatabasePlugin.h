#pragma once

#include "HostPlugin.h"

// SQLite databases by handle: "open" (path) → handle, "execute" and "query"
// (handle, statement, bound values), "close" (handle). Values are always bound,
// never pasted into the statement.
class SqliteDatabasePlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit SqliteDatabasePlugin(QObject* parent = nullptr);
    ~SqliteDatabasePlugin() override;

private:
    QStringList m_connections;
    int m_next = 1;
};
