#pragma once

#include "app_export.h"
#include "chat/screens/CustomTopListItem.h"
#include "platform/chat/ChatFriendInfo.h"
#include "platform/chat/ChatGroupInfo.h"

#include <variant>

// One entry of an A–Z list: its letter ("A"–"Z", "#" for everything else, "@" for top
// items), whether a letter header goes above it, and what it shows.
struct APP_EXPORT CustomISuspensionBeanImpl {
    using Payload = std::variant<kolvane::chat::ChatFriendInfo, CustomTopListItem, kolvane::chat::ChatGroupInfo>;

    QString tagIndex;
    bool isShowSuspension = false;
    Payload data;

    // Remark, then nickname, then user id.
    static QString nameOf(const kolvane::chat::ChatFriendInfo& info);
    // Group name, then group id.
    static QString nameOf(const kolvane::chat::ChatGroupInfo& info);
    static CustomISuspensionBeanImpl tagged(const kolvane::chat::ChatFriendInfo& info);
    static CustomISuspensionBeanImpl tagged(const kolvane::chat::ChatGroupInfo& info);
    static CustomISuspensionBeanImpl top(const CustomTopListItem& item);
    // "@" first, letters, "#" last; under one letter by name, then id.
    static void sort(QList<CustomISuspensionBeanImpl>& entries);
    // The first entry and each whose letter differs from the one before get a header.
    static void setShowSuspensionStatus(QList<CustomISuspensionBeanImpl>& entries);
};
