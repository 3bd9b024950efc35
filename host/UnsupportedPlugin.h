#pragma once

#include "HostPlugin.h"

// A plug-in registered for its key whose facility this platform does not have
// (yet): every call is answered with a clear error.
class UnsupportedPlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit UnsupportedPlugin(const kolvane::channels::PluginId& id, QObject* parent = nullptr);

    void handle(const kolvane::channels::MethodCall& call, ReplyHandler reply) override;

    static QString message(const QString& key, const QString& method);
};
