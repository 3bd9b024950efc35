/*
 * Shows one conversation, with a header above the chat widget, or a hint when it is made without a
 * conversation. A switch of conversation goes through start(), which raises m_generation, clears
 * what belonged to the last conversation and sends the title and order queries; a reply that
 * carries an older generation is dropped. The page also gives the chat widget its message
 * builders, hooks and emoji paths, and runs the dialog in which join requests are answered.
 * Replies are guarded, since page, chat and dialog can go while one is pending.
 */
#include "pages/chat/ChatPage.h"

#include "chat/elements/CustomAvatar.h"
#include "chat/elements/CustomLinkOpener.h"
#include "chat/elements/CustomMessageElem.h"
#include "chat/messages/CustomMessageJson.h"
#include "chat/screens/CustomTIMUIKitChat.h"
#include "chat/state/LocalSetting.h"
#include "main/MyApp.h"
#include "models/common/ResponseEnvelope.h"
#include "platform/chat/ChatSdk.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatCustomerService.h"
#include "platform/chat/kit/ChatFaceElemView.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatThemeModel.h"
#include "platform/chat/kit/ChatTranslation.h"
#include "platform/chat/net/NetworkChatSdk.h"
#include "platform/json/JsonText.h"
#include "platform/views/ResourceIcons.h"
#include "router/Router.h"
#include "router/SimpleRouteService.h"
#include "services/core/GlobalData.h"
#include "services/core/Settings.h"
#include "services/order/GetOrderInfoServe.h"
#include "services/txim/tximService.h"
#include "widgets/CustomSnackbar.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace kolvane::chat;

namespace {
const QString OrderGroupPrefix = QStringLiteral("@KWDX#");
// Runs its action when the watched view is clicked.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void()> action)
        : QObject(parent)
        , m_action(std::move(action))
    {
    }

protected:
    // Acts on the release of the left button and consumes it, so the watched view and its parents
    // do not see that release. Other events, right clicks among them, pass through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_action();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

// A map pin, drawn at twice its size.
QPixmap pinPicture(const QColor& color)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath pin;
    pin.moveTo(32, 60);
    pin.cubicTo(20, 44, 12, 34, 12, 24);
    // Starts at the left end of the circle, (12, 24), where the curve before it stopped, and the
    // negative sweep goes over the top to (52, 24), where the next curve begins.
    pin.arcTo(QRectF(12, 4, 40, 40), 180, -180);
    pin.cubicTo(52, 34, 44, 44, 32, 60);
    pin.addEllipse(QPointF(32, 24), 8, 8);
    // The small circle lies inside the outline, so odd-even filling leaves it open as the hole of
    // the pin.
    pin.setFillRule(Qt::OddEvenFill);
    p.drawPath(pin);
    p.end();
    // Set after painting, because the coordinates above are for the full 64x64 grid. With a ratio
    // of 2 the picture measures 32x32, the fixed size of the label that shows it.
    pixmap.setDevicePixelRatio(2);
    return pixmap;
}

// Goods of this type have pictures that the order pictures page manages.
constexpr qint64 PictureGoodsType = 1;

// A framed landscape: the order's pictures.
QIcon picturesIcon(const QColor& color)
{
    // Drawn on 40x40 pixels for a button whose icon size is 20, which leaves detail for dense
    // screens. The colour is painted in, so the icon does not follow a later palette change.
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
    // On this path no header and no chat widget are made, which is why methods that can run anyway
    // test m_title or m_back first.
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
    m_back = new QToolButton(header);
    m_back->setObjectName(QStringLiteral("back"));
    ResourceIcons::setIcon(m_back, ResourceIcons::Name::Back, QPalette::BrightText);
    m_back->setAutoRaise(true);
    m_back->setIconSize(QSize(20, 20));
    m_back->setCursor(Qt::PointingHandCursor);
    // Known once the page is shown: as a page of its own, or inside the split view.
    m_back->hide();
    connect(m_back, &QToolButton::clicked, this, &ChatPage::goBack);
    row->addWidget(m_back);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextFormat(Qt::PlainText);
    QFont font = m_title->font();
    font.setPointSize(16);
    font.setWeight(QFont::Medium);
    m_title->setFont(font);
    // White on the dark header: left to itself the label would take the
    // role that goes with a dark ground (Light), a grey that barely reads.
    m_title->setForegroundRole(QPalette::BrightText);
    row->addWidget(m_title, 1);
    m_orderPictures = new QToolButton(header);
    m_orderPictures->setObjectName(QStringLiteral("orderPictures"));
    m_orderPictures->setIcon(picturesIcon(m_title->palette().color(QPalette::BrightText)));
    m_orderPictures->setIconSize(QSize(20, 20));
    m_orderPictures->setAutoRaise(true);
    m_orderPictures->setCursor(Qt::PointingHandCursor);
    // Hidden until the order's summary says that its goods have pictures to manage.
    m_orderPictures->hide();
    connect(m_orderPictures, &QToolButton::clicked, this, &ChatPage::openOrderPictures);
    row->addWidget(m_orderPictures);
    column->addWidget(header);
    // The chat itself (history and input) fills this area.
    CustomTIMUIKitChat::Settings settings;
    // Read once, while the page is built: a later change of the setting does not reach this chat
    // widget. If no top-level window contains a MyApp, the value stays false.
    bool readState = false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* app = top->findChild<MyApp*>())
            readState = app->localSetting().showsReadingStatus();
    }
    settings.showReadState = readState;
    settings.builders = messageBuilders();
    settings.hooks.beforeAdd = [this](const ChatMessage& message) { beforeAdd(message); };
    // A message is left out when both tests hold: it is a customer service message and it is
    // marked invisible. An ordinary message is shown without the second test being asked.
    settings.hooks.isShown = [](const ChatMessage& message) {
        return !(ChatCustomerService::isCustomerServiceMessage(message) && ChatCustomerService::isInvisible(message));
    };
    settings.avatarBuilder
        = [](const ChatMessage& message) -> QWidget* { return new CustomAvatar(message.faceUrl, 36); };
    settings.onJoinRequests = [this](const QString& groupID) { showJoinRequests(groupID); };
    settings.emojiPathPrefix = &ChatPage::emojiPathPrefix;
    settings.emojiPathSuffix = &ChatPage::emojiPathSuffix;
    m_chat = new CustomTIMUIKitChat(nullptr, std::move(settings), this);
    m_chat->setObjectName(QStringLiteral("chatBody"));
    column->addWidget(m_chat, 1);
    ChatKitCore::instance().sdk().addConversationListener(this);
    // Last, since start() writes to the title, the pictures button and the chat widget made above.
    start();
}

// The SDK was given this page as a listener and would otherwise go on calling a destroyed object.
ChatPage::~ChatPage() { ChatKitCore::instance().sdk().removeConversationListener(this); }

void ChatPage::onSyncServerFinish()
{
    // Signed in again after the service was away: what it could not say then, it says now.
    if (m_conversation && m_title && m_title->text().isEmpty())
        queryTitle(m_generation, m_conversation->conversationID);
}

// Text that is not a JSON object and an object that fromJson() rejects by throwing both end as an
// empty result, so callers have a single failure to handle.
std::optional<ChatConversation> ChatPage::decode(const QString& json)
{
    const auto parsed = JsonText::read(json);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    try {
        return ChatConversation::fromJson(*parsed);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The order id is what follows the prefix in the group id: "@KWDX#1024" gives 1024, while
// "@KWDX#12a" and the bare prefix give nothing.
std::optional<qint64> ChatPage::orderIdOf(const ChatConversation& conversation)
{
    if (conversation.type != ConversationType::Group || !conversation.groupID.startsWith(OrderGroupPrefix))
        return std::nullopt;
    const QString rest = conversation.groupID.mid(OrderGroupPrefix.size());
    // Eighteen digits reach at most 999999999999999999, which fits in a qint64, so the conversion
    // below cannot overflow.
    if (rest.isEmpty() || rest.size() > 18)
        return std::nullopt;
    // Checked by hand because toLongLong() would also accept a sign or surrounding spaces.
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
    // Setting the conversation already shown is not skipped: it restarts the chat and asks for
    // title and order again.
    m_conversation = conversation;
    start();
}

// Needs m_conversation and the header to exist; the constructor and setConversation() see to that.
void ChatPage::start()
{
    // Raised before anything else, so that replies still on their way count as outdated and the
    // queries below carry the new number.
    ++m_generation;
    // True for the prefix alone. A group whose id has the prefix but no usable number is an order
    // chat without an m_orderId.
    m_isOrderChat
        = m_conversation->type == ConversationType::Group && m_conversation->groupID.startsWith(OrderGroupPrefix);
    m_orderId = orderIdOf(*m_conversation);
    // Cleared at once rather than when the new reply comes: until then the button would open the
    // pictures of the order just left.
    m_summary.reset();
    m_isBuyer = false;
    m_orderPictures->hide();
    // The name the record came with, until the service's own.
    m_title->setText(m_conversation->showName);
    queryTitle(m_generation, m_conversation->conversationID);
    m_chat->setConversation(*m_conversation);
    // An order group whose id does not end in an order number asks nothing.
    if (m_orderId)
        fetchOrderSummary(m_generation, *m_orderId);
}

// The id is taken by value, because m_conversation can be replaced during the wait.
QCoro::Task<> ChatPage::queryTitle(quint64 generation, QString conversationID)
{
    QPointer<ChatPage> self(this);
    const auto result = co_await ChatKitCore::instance().sdk().getConversation(conversationID);
    // An answer about a conversation no longer shown is dropped.
    if (!self || generation != m_generation)
        co_return;
    // A failed query or an empty name leaves the title the record came with.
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
    // Three outcomes: no reply at all tells the user, a reply without a summary ends quietly with
    // the button still hidden, and a summary decides about the button.
    if (!reply.replied) {
        showErrorToast(this, QStringLiteral("网络连接不畅，请稍后再试"));
        co_return;
    }
    if (!reply.summary)
        co_return;
    m_summary = reply.summary;
    // A user id of 0 does not count as the buyer, even if the order's buyerId were 0 too.
    m_isBuyer = GlobalData::userId != 0 && GlobalData::userId == m_summary->buyerId;
    m_orderPictures->setVisible(m_summary->goodsTypeId == PictureGoodsType);
}

void ChatPage::openOrderPictures()
{
    // Both are cleared or replaced together in start(), so the order id and the buyer flag passed
    // on belong to the conversation on screen.
    if (!m_summary || !m_orderId)
        return;
    SimpleRouteService::routeToManageImagePage(m_isBuyer, *m_orderId);
}

// Both conditions are needed: inside the split view the router's current page is another widget,
// and as the first page there is nothing below to return to.
bool ChatPage::canGoBack() const { return router().currentPage() == this && router().canPop(); }

// Asked again on each show event, since the constructor cannot know yet where the page will be
// placed.
void ChatPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_back)
        m_back->setVisible(canGoBack());
}

void ChatPage::goBack()
{
    // Inside the split view there is no page of its own to leave.
    if (!canGoBack())
        return;
    // Started before the pop, with the router as context instead of the page: the page may be gone
    // when the count arrives. The number itself is not used here.
    QCoro::connect(tximService().freshUnreadMessageCount(), &router(), [](qint64) {});
    router().pop();
}

void ChatPage::keyPressEvent(QKeyEvent* event)
{
    // Both keys are consumed even when goBack() finds nothing to leave, so they do not travel on
    // to a parent widget.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        goBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The typing notice covers the title while it is set; the title beneath can still change.
QString ChatPage::chatViewTitle() const { return m_typingTitle ? *m_typingTitle : title(); }

// A typing message sets the notice and an ordinary message removes it. Other customer service
// messages leave it as it was.
void ChatPage::beforeAdd(const ChatMessage& message)
{
    if (ChatCustomerService::isTypingMessage(message))
        m_typingTitle = ChatTranslation::tr(QStringLiteral("对方正在输入中..."));
    else if (!ChatCustomerService::isCustomerServiceMessage(message))
        m_typingTitle.reset();
}

// The description holds name and address in one string: "Cafe/////Main Street" gives both,
// "Cafe/////null" gives the name alone, and text without the separator is taken whole as the name.
// Anything after a second separator is ignored.
ChatPage::Place ChatPage::splitLocation(const QString& description)
{
    const QString separator = QStringLiteral("/////");
    if (!description.contains(separator))
        return Place { description, std::nullopt };
    const QStringList pieces = description.split(separator);
    Place place { pieces.value(0), std::nullopt };
    if (pieces.size() > 1 && pieces.at(1) != QLatin1String("null"))
        place.address = pieces.at(1);
    return place;
}

// Gives an empty url unless the base is a valid https address with a host and both coordinates are
// finite; infinity or NaN would otherwise be written into the query as words.
QUrl ChatPage::mapUrl(const QString& base, double latitude, double longitude, const Place& place)
{
    QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !std::isfinite(latitude)
        || !std::isfinite(longitude))
        return QUrl();
    // Every value fully encoded: a place name may hold "&", "+" or "#".
    const auto encode = [](const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    // Twelve significant digits, without trailing zeros: 39.9087 and 116.3975 become
    // "39.9087,116.3975", whose comma is then encoded as %2C.
    const QString location
        = QString::number(latitude, 'g', 12) + QLatin1Char(',') + QString::number(longitude, 'g', 12);
    const QString query = QStringLiteral("location=") + encode(location) + QStringLiteral("&title=")
        + encode(place.name) + QStringLiteral("&content=") + encode(place.address.value_or(QString()))
        + QStringLiteral("&output=html");
    // Replaces a query the base may already have. The parts are percent-encoded by now, so strict
    // parsing takes them as they are.
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

QWidget* ChatPage::locationView(const ChatMessage& message, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("locationView"));
    box->setMinimumWidth(200);
    box->setMaximumWidth(240);
    box->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 10, 10, 10);
    auto* pin = new QLabel(box);
    pin->setObjectName(QStringLiteral("locationPin"));
    pin->setPixmap(pinPicture(ChatThemeModel::instance().theme().weakTextColor));
    pin->setFixedSize(32, 32);
    row->addWidget(pin, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    // A message without a location element is handled as an empty element.
    const ChatLocationElem elem = message.locationElem.value_or(ChatLocationElem());
    const Place place = splitLocation(elem.desc);
    if (!place.name.isEmpty()) {
        auto* name = new QLabel(box);
        name->setObjectName(QStringLiteral("placeName"));
        name->setTextFormat(Qt::PlainText);
        name->setText(place.name);
        name->setWordWrap(true);
        QFont f = name->font();
        f.setPointSize(16);
        name->setFont(f);
        // A wrapping label may be squeezed into a narrow column. The minimum keeps a short name on
        // one line and lets a long one wrap: a text 80 pixels wide asks for 82, one of 300 asks
        // for 170.
        name->setMinimumWidth(std::min(name->fontMetrics().horizontalAdvance(place.name) + 2, 170));
        column->addWidget(name);
    }
    if (place.address && !place.address->isEmpty()) {
        auto* address = new QLabel(box);
        address->setObjectName(QStringLiteral("placeAddress"));
        address->setTextFormat(Qt::PlainText);
        address->setText(*place.address);
        address->setWordWrap(true);
        address->setProperty("kind", QStringLiteral("weak"));
        QFont f = address->font();
        f.setPointSize(12);
        address->setFont(f);
        address->setMinimumWidth(std::min(address->fontMetrics().horizontalAdvance(*place.address) + 2, 170));
        column->addWidget(address);
    }
    row->addLayout(column, 1);
    const QUrl target = mapUrl(Settings::instance().value(Settings::MapUrl), elem.latitude, elem.longitude, place);
    box->setProperty("mapUrl", target);
    // The filter is a child of the box it watches, so the bare pointer it captures is valid for as
    // long as the filter exists.
    box->installEventFilter(new ClickFilter(box, [box, target] { CustomLinkOpener::open(box, target.toString()); }));
    return box;
}

// Chooses the folder by a marker inside the name: "yz01" gets assets/custom_face_resource/4350/. A
// name that already contains the folder must be tested first, or it would get the folder twice. A
// name without a known marker gets no prefix.
QString ChatPage::emojiPathPrefix(const QString& name)
{
    const QString folder = QStringLiteral("assets/custom_face_resource/");
    if (name.contains(folder))
        return QString();
    if (name.contains(QLatin1String("gcs")))
        return folder + QStringLiteral("4352/");
    if (name.contains(QLatin1String("ys")))
        return folder + QStringLiteral("4351/");
    if (name.contains(QLatin1String("yz")))
        return folder + QStringLiteral("4350/");
    return QString();
}

QString ChatPage::emojiPathSuffix(const QString& name)
{
    return name.contains(QLatin1String("@2x.png")) ? QString() : QStringLiteral("@2x.png");
}

// A call is recognised by a businessID of 1 in the custom data. Messages outside a group, without
// a custom element, or with data that is not a JSON object are ruled out before that.
bool ChatPage::isGroupCallMessage(const ChatMessage& message)
{
    if (message.groupID.isEmpty() || !message.customElem)
        return false;
    const auto json = CustomMessageJson::parseObject(message.customElem->data);
    if (!json)
        return false;
    const auto it = json->find("businessID");
    return it != json->end() && JsonText::integer<qint64>(*it) == 1;
}

CustomMessageItemBuilder ChatPage::messageBuilders()
{
    CustomMessageItemBuilder builders;
    // The builders are kept by the chat widget and called later, so the one that sends text checks
    // this pointer first.
    QPointer<ChatPage> self(this);
    builders.customMessageItemBuilder
        = [self](const ChatMessage& message, bool isShowJump, std::function<void()> clearJump) -> QWidget* {
        auto send = [self](const QString& text) {
            if (self && self->m_chat)
                self->m_chat->sendText(text);
        };
        return new CustomMessageElem(message, isShowJump, std::move(clearJump), send);
    };
    // The location view takes no part in the jump highlight, so the pending jump is cleared as
    // soon as the view is built. The callback is tested first because calling an empty
    // std::function throws.
    builders.locationMessageItemBuilder
        = [](const ChatMessage& message, bool, std::function<void()> clearJump) -> QWidget* {
        if (clearJump)
            clearJump();
        return locationView(message);
    };
    builders.faceMessageItemBuilder
        = [](const ChatMessage& message, bool, std::function<void()> clearJump) -> QWidget* {
        if (clearJump)
            clearJump();
        // The jump has been cleared by this point, even when there is no face to show.
        if (!message.faceElem)
            return nullptr;
        return new ChatFaceElemView(*message.faceElem, &ChatPage::emojiPathPrefix, &ChatPage::emojiPathSuffix);
    };
    // Row messages and group calls get their bare content back as the row; nullptr means that no
    // row of its own was built here.
    builders.messageRowBuilder = [](const ChatMessage& message, QWidget* content) -> QWidget* {
        if (ChatCustomerService::isRowMessage(message) || isGroupCallMessage(message))
            return content;
        return nullptr;
    };
    return builders;
}

// List, item and buttons come as bare pointers and live inside the dialog, so they may be used
// after a wait only once `dialog` has been found alive. The ids are copies, because the list they
// came from is gone by then.
QCoro::Task<> ChatPage::answerJoinRequest(QPointer<QDialog> dialog, QPointer<CustomTIMUIKitChat> chat,
    QListWidget* list, QListWidgetItem* item, QPushButton* accept, QPushButton* refuse, QString groupID, QString from,
    bool accepting)
{
    // One answer at a time: a second click would ask the service twice.
    accept->setEnabled(false);
    refuse->setEnabled(false);
    ChatSdk& sdk = ChatKitCore::instance().sdk();
    auto answering = accepting ? sdk.acceptGroupApplication(groupID, from, QString())
                               : sdk.refuseGroupApplication(groupID, from, QString());
    const ChatResult<> result = co_await std::move(answering);
    if (!dialog)
        co_return;
    // No such request after an answer: it has been answered (the last try's answer was lost, or another did it).
    bool handled = result.ok() || result.code == ChatCode::NoSuchApplication;
    // False only if the second reading fails as well. It chooses the message: the service refused
    // the answer, or it could not be reached.
    bool heard = true;
    // Other error codes are a definite answer from the service and need no second look.
    if (!handled && (result.code == ChatCode::TimedOut || result.code == NetworkChatSdk::ConnectionLost)) {
        // The answer was lost on the way: what the service holds tells whether the request was answered.
        auto reading = sdk.getGroupApplicationList();
        const ChatResult<QList<ChatGroupApplication>> held = co_await std::move(reading);
        if (!dialog)
            co_return;
        heard = held.ok();
        // The request counts as answered when the list no longer holds an unhandled one from this
        // user for this group.
        if (held.ok()) {
            // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): not a coroutine: a predicate
            handled = std::none_of(held.data.cbegin(), held.data.cend(), [&](const ChatGroupApplication& application) {
                return application.groupID == groupID && application.fromUser == from
                    && application.handleStatus == ApplicationHandleStatus::Unhandled;
            });
        }
    }
    if (!handled) {
        qInfo().noquote() << QStringLiteral("join request not answered: ") + QString::number(result.code)
                + QStringLiteral(" ") + result.desc;
        showErrorToast(dialog, heard ? JoinAnswerFailedText : ResponseEnvelope::NoReplyMessage);
        accept->setEnabled(true);
        refuse->setEnabled(true);
        co_return;
    }
    // takeItem() hands the item over to the caller, hence the delete. The row is looked up now,
    // because answers to other requests may have shifted it during the wait.
    delete list->takeItem(list->row(item));
    if (chat)
        chat->reloadJoinRequests();
}

void ChatPage::showJoinRequests(const QString& groupID)
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("joinRequests"));
    // Closing destroys the dialog, which empties the guards held by pending replies; they then
    // stop without touching its widgets.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(ChatTranslation::tr(QStringLiteral("进群申请列表")));
    // Both sides follow the window's width: a window 1000 wide gives a dialog of 550 by 450.
    const int width = window()->width();
    dialog->resize(static_cast<int>(width * 0.55), static_cast<int>(width * 0.45));
    auto* column = new QVBoxLayout(dialog);
    auto* list = new QListWidget(dialog);
    list->setObjectName(QStringLiteral("joinRequestList"));
    column->addWidget(list);
    QPointer<QDialog> guard(dialog);
    QPointer<CustomTIMUIKitChat> chat(m_chat);
    // The dialog is shown at the end without waiting for this reply, and the rows are added when
    // it comes. A failed reading leaves the list empty.
    QCoro::connect(ChatKitCore::instance().sdk().getGroupApplicationList(), dialog,
        [guard, chat, list, groupID](const ChatResult<QList<ChatGroupApplication>>& answer) {
            if (!guard || !answer.ok())
                return;
            for (const ChatGroupApplication& application : answer.data) {
                // The reply is not limited to one group, so requests for other groups are passed
                // over, as are those with a status other than 0.
                if (application.groupID != groupID || application.handleStatus != 0)
                    continue;
                auto* item = new QListWidgetItem(list);
                auto* row = new QWidget(list);
                auto* line = new QHBoxLayout(row);
                auto* who = new QLabel(row);
                who->setTextFormat(Qt::PlainText);
                who->setText(
                    (application.fromUserNickName.isEmpty() ? application.fromUser : application.fromUserNickName)
                    + QStringLiteral("：") + application.requestMsg);
                line->addWidget(who, 1);
                auto* accept = new QPushButton(ChatTranslation::tr(QStringLiteral("同意")), row);
                auto* refuse = new QPushButton(ChatTranslation::tr(QStringLiteral("拒绝")), row);
                line->addWidget(accept);
                line->addWidget(refuse);
                const QString from = application.fromUser;
                // Captures by value, since the buttons are clicked long after this callback and
                // its reply are gone.
                const auto answer = [guard, chat, list, item, accept, refuse, groupID, from](bool accepting) {
                    answerJoinRequest(guard, chat, list, item, accept, refuse, groupID, from, accepting);
                };
                QObject::connect(accept, &QPushButton::clicked, row, [answer] { answer(true); });
                QObject::connect(refuse, &QPushButton::clicked, row, [answer] { answer(false); });
                // Taken after the label and the buttons are in the row; the item does not measure
                // its widget by itself and would be too low for the buttons.
                item->setSizeHint(row->sizeHint());
                list->setItemWidget(item, row);
            }
        });
    dialog->show();
}
