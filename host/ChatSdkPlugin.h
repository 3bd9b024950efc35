#pragma once

#include "UnsupportedPlugin.h"

// Registered under its key so the registration order is complete; the chat SDK's native part
// has no implementation on Linux here.
class ChatSdkPlugin : public UnsupportedPlugin {
    Q_OBJECT
public:
    explicit ChatSdkPlugin(QObject* parent = nullptr) : UnsupportedPlugin(kolvane::channels::plugin::ChatSdk, parent) {}
};
