/*
 * Puts the conversation list beside a chat pane and keeps the two in step. The list works on a
 * controller shared through the service locator. A choice in the list goes to select, which reuses
 * or replaces the chat page; the model's removed signal goes to closeDeleted, which swaps the page
 * for an empty one. From the constructor on m_chat points to a page, so both use it unchecked.
 */
#include "pages/chat/ConversationListPage.h"

#include "chat/elements/CustomMessagePreview.h"
#include "chat/screens/CustomTIMUIKitChat.h"
#include "chat/screens/CustomTIMUIKitConversation.h"
#include "chat/state/DefaultThemeData.h"
#include "pages/chat/ChatPage.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatConversationController.h"
#include "platform/chat/kit/ChatConversationModel.h"
#include "platform/chat/kit/ChatServiceLocator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace kolvane::chat;

namespace {
QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedWidth(1);
    return line;
}
} // namespace

ConversationListPage::ConversationListPage(QWidget* parent)
    : QWidget(parent)
    , m_theme(std::make_unique<DefaultThemeData>())
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(divider(this));
    // A registered controller is taken over with whatever it has selected; otherwise a new one is
    // registered, so that the next lookup finds the same.
    auto controller = ChatServiceLocator::instance().get<ChatConversationController>();
    if (!controller) {
        controller = std::make_shared<ChatConversationController>();
        ChatServiceLocator::instance().registerSingleton(controller);
    }
    auto empty = [] {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 100, 0, 0);
        auto* text = new QLabel(QStringLiteral("暂无会话"), box);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(text);
        column->addStretch(1);
        return box;
    };
    // The app's own custom messages preview as themselves; the kit's own
    // preview for every other kind.
    auto lastMessage = [](const ChatMessage& message, const QList<ChatGroupAtInfo>&) -> QWidget* {
        if (message.elemType != ElemType::Custom)
            return nullptr;
        return renderCustomMessage(message);
    };
    m_list = new CustomTIMUIKitConversation(
        controller, [this](const ChatConversation& c) { select(c); }, empty, lastMessage, this);
    m_list->setFixedWidth(300);
    row->addWidget(m_list);
    row->addWidget(divider(this));
    m_pane = new QWidget(this);
    auto* paneLayout = new QVBoxLayout(m_pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    const std::optional<ChatConversation> selected = controller->model().selectedConversation();
    m_chat = new ChatPage(selected, m_pane);
    paneLayout->addWidget(m_chat);
    row->addWidget(m_pane, 1);
    // With this as context the connection ends with the page, while the locator's controller may
    // live on.
    connect(&controller->model(), &ChatConversationModel::removed, this, &ConversationListPage::closeDeleted);
}

void ConversationListPage::closeDeleted(const QStringList& conversationIDs)
{
    const std::optional<ChatConversation> shown = m_chat->conversation();
    if (!shown || !conversationIDs.contains(shown->conversationID))
        return;
    if (m_chat->chatView())
        m_chat->chatView()->leaveDeleted();
    // The pane of a page with nothing selected.
    m_chat->hide();
    // The old page is freed only once control is back in the event loop, so it still sits in the
    // layout when the new one is added; hidden, it takes no room there.
    m_chat->deleteLater();
    m_chat = new ChatPage(std::nullopt, m_pane);
    m_pane->layout()->addWidget(m_chat);
}

// Defined here, where DefaultThemeData is a complete type, as the unique_ptr needs it to delete
// the theme.
ConversationListPage::~ConversationListPage() = default;

void ConversationListPage::select(const ChatConversation& conversation)
{
    // With A shown, selecting A again changes nothing, and selecting B starts the same page over
    // with B.
    if (m_chat->conversation()) {
        if (m_chat->conversation()->conversationID != conversation.conversationID)
            m_chat->setConversation(conversation);
        return;
    }
    // The first selection replaces the "请选择一个会话" pane.
    delete m_chat;
    m_chat = new ChatPage(conversation, m_pane);
    m_pane->layout()->addWidget(m_chat);
}
