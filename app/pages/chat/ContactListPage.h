#pragma once

#include "app_export.h"

#include <QWidget>

// The contacts page: "我的群聊" and "客服兼CEO" above the friends by letter.
class APP_EXPORT ContactListPage : public QWidget {
    Q_OBJECT
public:
    explicit ContactListPage(QWidget* parent = nullptr);
};
