#pragma once

#include "app_export.h"
#include <QWidget>

// The group chats page: the joined groups, discussion groups left out; a tap opens
// the group's chat.
class APP_EXPORT ChatGroupListPage : public QWidget {
    Q_OBJECT
public:
    explicit ChatGroupListPage(QWidget* parent = nullptr);
};
