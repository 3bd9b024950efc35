#pragma once

#include <QString>

// What the shell's footer shows of the signed-in user.
struct NavigationProfile {
    QString avatarUrl;
    QString name;
};
