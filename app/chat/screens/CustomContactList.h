#pragma once

#include "app_export.h"
#include "chat/screens/CustomTopListItem.h"
#include "platform/chat/ChatFriendInfo.h"

#include <QWidget>

#include <functional>

// The top items, then the friends under letter headers; with no friends, the top
// items and the empty view.
class APP_EXPORT CustomContactList : public QWidget {
    Q_OBJECT
public:
    CustomContactList(const QList<kolvane::chat::ChatFriendInfo>& friends,
        std::function<void(const kolvane::chat::ChatFriendInfo&)> onTap, const QList<CustomTopListItem>& topList,
        bool showOnlineStatus, std::function<QWidget*()> emptyBuilder, QWidget* parent = nullptr);
};

// One tappable row of a list (top item, friend or group).
class APP_EXPORT CustomListRow : public QWidget {
    Q_OBJECT
public:
    CustomListRow(QWidget* leading, const QString& name, bool chevron, QWidget* parent = nullptr);

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
