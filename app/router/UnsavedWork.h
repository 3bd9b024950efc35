#pragma once

#include "app_export.h"

#include <QtGlobal>

// A page, or a sheet or dialog a page keeps open, holding work nobody has
// saved. Before a navigation throws such a page away the router asks the
// user, and only "确认" lets the work go; a page merely covered by a pushed
// one keeps it, and going back shows it again.
class APP_EXPORT UnsavedWork {
public:
    virtual ~UnsavedWork() = default;
    virtual bool hasUnsavedWork() const = 0;
    // The session ended with nobody asked (the service put the user offline):
    // keeps what it can of the work for that account's next sign-in.
    virtual void keepForAccount(qint64 userId) { Q_UNUSED(userId); }
};
