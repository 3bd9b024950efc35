#include "platform/chat/kit/ChatForwardScreen.h"

#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatConversationModel.h"

#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace kolvane::chat {

ChatForwardScreen::ChatForwardScreen(
    QList<ChatMessage> messages, ChatForwarder::Mode mode, ChatConversation source, QWidget* parent)
    : QWidget(parent)
    , m_messages(std::move(messages))
    , m_mode(mode)
    , m_source(std::move(source))
{
    setObjectName(QStringLiteral("forwardScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 0, 10, 0);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("forwardTargets"));
    column->addWidget(m_list);
    connect(m_list, &QListWidget::itemChanged, this, [this] { Q_EMIT targetsChanged(int(targets().size())); });
    const QList<ChatConversation> known = ChatConversationModel::instance().conversations();
    if (known.isEmpty())
        load();
    else
        showConversations(known);
}

QCoro::Task<> ChatForwardScreen::load()
{
    QPointer<ChatForwardScreen> self(this);
    const ChatResult<ChatConversationPage> page
        = co_await ChatClientManager::instance().sdk().getConversationList(QString(), 100);
    if (!self || !page.ok())
        co_return;
    showConversations(page.data.conversationList);
}

void ChatForwardScreen::showConversations(const QList<ChatConversation>& list)
{
    m_conversations = list;
    m_list->clear();
    for (const ChatConversation& conversation : list) {
        // Peer-chosen names are plain item text.
        const QString name = !conversation.showName.isEmpty()
            ? conversation.showName
            : (conversation.type == ConversationType::Group ? conversation.groupID : conversation.userID);
        auto* item = new QListWidgetItem(name, m_list);
        item->setData(Qt::UserRole, conversation.conversationID);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    Q_EMIT loaded();
}

QList<ChatConversation> ChatForwardScreen::targets() const
{
    QList<ChatConversation> chosen;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked && i < m_conversations.size())
            chosen.append(m_conversations.at(i));
    }
    return chosen;
}

void ChatForwardScreen::setChecked(const QString& conversationID, bool checked)
{
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->data(Qt::UserRole).toString() == conversationID)
            m_list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

QCoro::Task<ChatResult<>> ChatForwardScreen::forward()
{
    return ChatForwarder::forward(m_messages, targets(), m_mode, m_source);
}

} // namespace kolvane::chat
