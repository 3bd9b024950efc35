#pragma once

#include "chat/screens/CustomTIMUIKitChat.h"
#include "chat/screens/CustomTIMUIKitHistoryMessageList.h"
#include "chat/screens/CustomTIMUIKitHistoryMessageListItem.h"
#include "pages/chat/ChatPage.h"
#include "platform/chat/kit/ChatPopover.h"

#include <QCoreApplication>
#include <QTest>

// Finding rows and the open menu in a chat page under test.
namespace chatrows {

inline CustomTIMUIKitHistoryMessageListItem* rowOf(CustomTIMUIKitChat* chat, const QString& msgID)
{
    for (auto* row : chat->history()->rows()) {
        if (row->message().msgID == msgID)
            return row;
    }
    return nullptr;
}

// The chat with its history loaded and these messages' rows in place; none when they never come.
inline CustomTIMUIKitChat* loaded(ChatPage* page, const QStringList& msgIDs)
{
    CustomTIMUIKitChat* chat = page->chatView();
    bool found = false;
    [&] {
        QTRY_VERIFY(!chat->history()->isLoading());
        for (const QString& id : msgIDs)
            QTRY_VERIFY(rowOf(chat, id));
        found = true;
    }();
    QCoreApplication::processEvents();
    return found ? chat : nullptr;
}

inline kolvane::chat::ChatPopover* openPopover(QWidget* window)
{
    for (kolvane::chat::ChatPopover* popover : window->findChildren<kolvane::chat::ChatPopover*>()) {
        if (popover->isOpen())
            return popover;
    }
    return nullptr;
}

} // namespace chatrows
