#pragma once

#include <QIcon>
#include <QString>

#include <functional>

// A fixed entry at the top of the contact list.
struct CustomTopListItem {
    QString name;
    QString id;
    QIcon icon;
    std::function<void()> onTap;
};
