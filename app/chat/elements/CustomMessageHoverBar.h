#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"
#include "platform/views/ResourceIcons.h"

#include <QWidget>

#include <functional>

// The quick actions beside a message while the pointer is over it (desktop):
// "表情回应", "回复", "转发" (not for a poll) and "更多", each a small icon with
// its name as tooltip. A tap hands over where it happened, in window coordinates.
class APP_EXPORT CustomMessageHoverBar : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString id; // "reaction", "reply", "forward", "more"
        QString name;
        ResourceIcons::Name icon;
    };

    explicit CustomMessageHoverBar(const kolvane::chat::ChatMessage& message, QWidget* parent = nullptr);

    // The items for this message, in order.
    static QList<Item> items(const kolvane::chat::ChatMessage& message);
    // A custom message whose data is a JSON object with "businessID" "group_poll".
    static bool isVoteMessage(const kolvane::chat::ChatMessage& message);
    QStringList itemIds() const;
    // Taps the item as the pointer would at its centre.
    void tap(const QString& id);

Q_SIGNALS:
    void tapped(const QString& id, const QPoint& inWindow);

private:
    QList<Item> m_items;
};
