#pragma once

#include "app_export.h"

#include <QWidget>

#include "platform/chat/ChatConversation.h"

class ChatPage;
class CustomTIMUIKitConversation;
class DefaultThemeData;
class QStackedLayout;

// The conversations page: the list in a 300-pixel column beside the chat of the
// selected conversation.
class APP_EXPORT ConversationListPage : public QWidget {
    Q_OBJECT
public:
    explicit ConversationListPage(QWidget* parent = nullptr);
    ~ConversationListPage() override;

    CustomTIMUIKitConversation* list() const { return m_list; }
    ChatPage* chatPage() const { return m_chat; }

private:
    void select(const kolvane::chat::ChatConversation& conversation);
    void closeDeleted(const QStringList& conversationIDs);

    std::unique_ptr<DefaultThemeData> m_theme;
    CustomTIMUIKitConversation* m_list = nullptr;
    QWidget* m_pane = nullptr;
    ChatPage* m_chat = nullptr;
};
