#pragma once

#include "HostPlugin.h"

// The temporary, documents, application-support and downloads folders.
class StandardFoldersPlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit StandardFoldersPlugin(QObject* parent = nullptr);
};
