#pragma once

#include <QString>

#include <functional>

// One row of the side bar: a group header, an item inside a group, or a
// top-level item.
struct NavigationEntry {
    int position = 0;
    QString title;
    bool isGroup = false;
    // The header's position for an item inside a group, else -1.
    int group = -1;
    // The position highlighted when the row is tapped.
    int highlights = 0;
    // True when the page the row leads to is already on screen.
    std::function<bool()> isSkipped;
    std::function<void()> action;
};
