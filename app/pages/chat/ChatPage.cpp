#include "pages/chat/ChatPage.h"

#include "platform/chat/ChatSdk.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "router/Router.h"
#include "services/txim/tximService.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kolvane::chat;

namespace {
const QString OrderGroupPrefix = QStringLiteral("@KWDX#");
}

ChatPage::ChatPage(std::optional<ChatConversation> conversation, QWidget* parent)
    : QWidget(parent)
    , m_conversation(std::move(conversation))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!m_conversation) {
        auto* none = new QLabel(QStringLiteral("请选择一个会话"), this);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        return;
    }
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("chatHeader"));
    header->setFixedHeight(40);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Dark);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 0, 12, 0);
    auto* back = new QToolButton(header);
    back->setObjectName(QStringLiteral("back"));
    back->setIcon(QIcon::fromTheme(QStringLiteral("go-previous")));
    back->setText(QStringLiteral("‹"));
    back->setAutoRaise(true);
    back->setIconSize(QSize(20, 20));
    connect(back, &QToolButton::clicked, this, &ChatPage::goBack);
    row->addWidget(back);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextFormat(Qt::PlainText);
    QFont font = m_title->font();
    font.setPointSize(16);
    font.setWeight(QFont::Medium);
    m_title->setFont(font);
    row->addWidget(m_title, 1);
    column->addWidget(header);
    // The chat itself (history and input) fills this area.
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("chatBody"));
    m_body->setAutoFillBackground(true);
    m_body->setBackgroundRole(QPalette::Shadow);
    column->addWidget(m_body, 1);
    start();
}

std::optional<ChatConversation> ChatPage::decode(const QString& json)
{
    const auto parsed = nlohmann::ordered_json::parse(json.toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    try {
        return ChatConversation::fromJson(parsed);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<qint64> ChatPage::orderIdOf(const ChatConversation& conversation)
{
    if (conversation.type != ConversationType::Group || !conversation.groupID.startsWith(OrderGroupPrefix))
        return std::nullopt;
    const QString rest = conversation.groupID.mid(OrderGroupPrefix.size());
    if (rest.isEmpty() || rest.size() > 18)
        return std::nullopt;
    for (const QChar c : rest) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return rest.toLongLong();
}

QString ChatPage::title() const { return m_title ? m_title->text() : QString(); }

void ChatPage::setConversation(const ChatConversation& conversation)
{
    if (!m_title) {
        // Made without a conversation: the header does not exist yet.
        return;
    }
    m_conversation = conversation;
    m_title->clear();
    start();
}

void ChatPage::start()
{
    ++m_generation;
    m_isOrderChat = orderIdOf(*m_conversation).has_value()
        || (m_conversation->type == ConversationType::Group && m_conversation->groupID.startsWith(OrderGroupPrefix));
    queryTitle(m_generation, m_conversation->conversationID);
}

QCoro::Task<> ChatPage::queryTitle(quint64 generation, QString conversationID)
{
    QPointer<ChatPage> self(this);
    const auto result = co_await ChatKitCore::instance().sdk().getConversation(conversationID);
    // An answer about a conversation no longer shown is dropped.
    if (!self || generation != m_generation)
        co_return;
    if (result.ok() && !result.data.showName.isEmpty())
        m_title->setText(result.data.showName);
}

void ChatPage::goBack()
{
    QCoro::connect(tximService().freshUnreadMessageCount(), &router(), [](qint64) {});
    router().pop();
}

void ChatPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        goBack();
        return;
    }
    QWidget::keyPressEvent(event);
}
