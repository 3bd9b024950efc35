#pragma once

#include "app_export.h"
#include "chat/screens/CustomTopListItem.h"
#include "platform/chat/ChatFriendInfo.h"

#include <QWidget>

#include <functional>

// The friend list of the kit's friendship model under the top items; rebuilt
// whenever the model changes. Loads the friends when made.
class APP_EXPORT CustomTIMUIKitContact : public QWidget {
    Q_OBJECT
public:
    CustomTIMUIKitContact(std::function<void(const kolvane::chat::ChatFriendInfo&)> onTapItem,
        QList<CustomTopListItem> topList, std::function<QWidget*()> emptyBuilder, bool isShowOnlineStatus,
        QWidget* parent = nullptr);

private:
    void rebuild();

    std::function<void(const kolvane::chat::ChatFriendInfo&)> m_onTap;
    QList<CustomTopListItem> m_topList;
    std::function<QWidget*()> m_emptyBuilder;
    bool m_showOnlineStatus;
    QWidget* m_list = nullptr;
};
