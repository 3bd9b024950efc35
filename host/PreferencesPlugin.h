#pragma once

#include "HostPlugin.h"

#include <QVariantMap>

// The preferences file: text and boolean values under keys, kept in
// preferences.json in the program's configuration folder (owner-only).
class PreferencesPlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit PreferencesPlugin(QObject* parent = nullptr);

    static QString filePath();

private:
    QVariantMap load() const;
    ChannelReply save(const QVariantMap& values) const;
};
