#include "pages/chat/ChatPage.h"

#include "platform/chat/ChatSdk.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "router/Router.h"
#include "router/SimpleRouteService.h"
#include "services/core/GlobalData.h"
#include "services/order/GetOrderInfoServe.h"
#include "services/txim/tximService.h"
#include "widgets/CustomSnackbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kolvane::chat;

namespace {
const QString OrderGroupPrefix = QStringLiteral("@KWDX#");
// Goods of this type have pictures that the order pictures page manages.
constexpr qint64 PictureGoodsType = 1;

// A framed landscape: the order's pictures.
QIcon picturesIcon(const QColor& color)
{
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(5, 7, 30, 26), 3, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(27, 14.5), 3, 3);
    QPainterPath hills;
    hills.moveTo(8, 30);
    hills.lineTo(16, 18);
    hills.lineTo(22, 26);
    hills.lineTo(26, 22);
    hills.lineTo(32, 30);
    hills.closeSubpath();
    painter.drawPath(hills);
    painter.end();
    return QIcon(pixmap);
}
} // namespace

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
    m_orderPictures = new QToolButton(header);
    m_orderPictures->setObjectName(QStringLiteral("orderPictures"));
    m_orderPictures->setIcon(picturesIcon(m_title->palette().color(QPalette::WindowText)));
    m_orderPictures->setIconSize(QSize(20, 20));
    m_orderPictures->setAutoRaise(true);
    m_orderPictures->setCursor(Qt::PointingHandCursor);
    m_orderPictures->hide();
    connect(m_orderPictures, &QToolButton::clicked, this, &ChatPage::openOrderPictures);
    row->addWidget(m_orderPictures);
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
    m_isOrderChat
        = m_conversation->type == ConversationType::Group && m_conversation->groupID.startsWith(OrderGroupPrefix);
    m_orderId = orderIdOf(*m_conversation);
    m_summary.reset();
    m_isBuyer = false;
    m_orderPictures->hide();
    queryTitle(m_generation, m_conversation->conversationID);
    // An order group whose id does not end in an order number asks nothing.
    if (m_orderId)
        fetchOrderSummary(m_generation, *m_orderId);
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

QCoro::Task<> ChatPage::fetchOrderSummary(quint64 generation, qint64 orderId)
{
    QPointer<ChatPage> self(this);
    const GetOrderInfoServe::SimpleReply reply = co_await GetOrderInfoServe::fetchSimple(orderId);
    // The icon always belongs to the chat on screen: an answer for the order
    // of a conversation that was left meanwhile is dropped.
    if (!self || generation != m_generation)
        co_return;
    if (!reply.replied) {
        showErrorToast(this, QStringLiteral("网络连接不畅，请稍后再试"));
        co_return;
    }
    if (!reply.summary)
        co_return;
    m_summary = reply.summary;
    m_isBuyer = GlobalData::userId != 0 && GlobalData::userId == m_summary->buyerId;
    m_orderPictures->setVisible(m_summary->goodsTypeId == PictureGoodsType);
}

void ChatPage::openOrderPictures()
{
    if (!m_summary || !m_orderId)
        return;
    SimpleRouteService::routeToManageImagePage(m_isBuyer, *m_orderId);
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
