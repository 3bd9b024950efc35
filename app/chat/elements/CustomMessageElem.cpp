/*
 * Shows one custom message as a widget whose content is thrown away and made again from the stored
 * message. build() deletes the old content, callElemBuilder() recognises the kind and makes the
 * new one, and most kinds pass through renderMessageItem() for a padded bubble. Construction, a
 * theme change and, for the customer-service kind, a blink step all lead to build(), so nothing
 * that must last may live in the content. Share covers arrive later through a callback and have to
 * cope with a card that is already gone.
 */
#include "chat/elements/CustomMessageElem.h"

#include "chat/elements/CallMessageItem.h"
#include "chat/elements/CustomLinkOpener.h"
#include "chat/elements/GroupCallMessageItem.h"
#include "chat/messages/ContentShareMessage.h"
#include "chat/messages/GoodsShareMessage.h"
#include "chat/messages/HoleShareMessage.h"
#include "chat/messages/LinkMessage.h"
#include "chat/messages/WebLinkMessage.h"
#include "platform/chat/kit/ChatCustomerService.h"
#include "platform/chat/kit/ChatThemeModel.h"
#include "platform/chat/kit/ChatTranslation.h"
#include "platform/views/FaceImageCache.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using namespace kolvane::chat;

namespace {
// Side of the square cover in device-independent pixels; the title under it is cut to the same
// width.
constexpr int CoverSide = 200;

QLabel* plainMessageLabel(const QString& text, QWidget* parent, int pixelSize = 14)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    // Set before the measuring below, which uses the label's font. A text 90 px wide gets a
    // minimum of 92 px, one of 500 px gets 220, which is what a 240 px bubble leaves between its
    // 10 px margins.
    label->setFont(f);
    // A wrapping label would shrink to its narrowest: give it its text's width, up to the bubble's.
    label->setMinimumWidth(std::min(label->fontMetrics().horizontalAdvance(text) + 2, 220));
    return label;
}

// The bubble is transparent, so a link stands on the window's own background:
// the palette's link colour is the one chosen to read on it.
QColor linkColour(const QWidget* on) { return on->palette().color(QPalette::Link); }

// A label whose only link is the given text; the address never becomes markup.
QLabel* linkLabel(const QString& text, const QColor& color, QWidget* parent, std::function<void()> onClick)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    // Both values go into one arg() call, so a "%1" that happens to stand in the text is not
    // filled in a second time. The href is only a dummy; the click runs the callback.
    label->setText(QStringLiteral("<a href=\"#\" style=\"color:%1; text-decoration:none\">%2</a>")
                       .arg(color.name(), text.toHtmlEscaped()));
    label->setCursor(Qt::PointingHandCursor);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    QObject::connect(
        label, &QLabel::linkActivated, label, [onClick = std::move(onClick)](const QString&) { onClick(); });
    return label;
}
} // namespace

CustomMessageElem::CustomMessageElem(
    const ChatMessage& message, bool isShowJump, std::function<void()> clearJump, Send send, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_send(std::move(send))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Only the customer-service view shows the highlight; the others keep
    // their look (and a group tip its looked-up names).
    m_jump = new JumpBlink(
        [this](bool) {
            if (m_kind == CustomMessageKind::CustomerService)
                build();
        },
        std::move(clearJump), 0, this);
    // Needs m_jump, whose lit state the customer-service view reads while it is made.
    build();
    // The link colour is written into a label's markup when the label is made, so a repaint alone
    // would not bring in a new one.
    connect(&ChatThemeModel::instance(), &ChatThemeModel::changed, this, &CustomMessageElem::build);
    // Comes after the first build: until then m_kind is Unknown and the blink callback above would
    // ignore a step.
    setShowJump(isShowJump);
}

void CustomMessageElem::setShowJump(bool isShowJump) { m_jump->setShowJump(isShowJump); }

void CustomMessageElem::build()
{
    // On the first run there is nothing to delete. Later the deleted widget also leaves the
    // layout, so the layout holds one content at a time.
    delete m_content;
    m_content = callElemBuilder();
    layout()->addWidget(m_content);
}

QWidget* CustomMessageElem::callElemBuilder()
{
    // Kept in a member because the blink callback tests it. The share and link cases dereference
    // their parser's result directly, so a kind may be reported only for a message which that
    // parser accepts.
    m_kind = recognizeCustomMessage(m_message);
    // A message without the flag counts as the user's own.
    const bool isSelf = m_message.isSelf.value_or(true);
    switch (m_kind) {
    case CustomMessageKind::GroupCall:
        // Placed straight into this widget, without the bubble that the one-to-one call gets.
        return new GroupCallMessageItem(m_message, this);
    case CustomMessageKind::Call:
        return renderMessageItem(new CallMessageItem(m_message.customElem, isSelf));
    case CustomMessageKind::GroupCreated:
        return renderMessageItem(plainMessageLabel(ChatTranslation::tr(QStringLiteral("群聊创建成功！")), nullptr));
    case CustomMessageKind::CustomerService:
        // Gets the lit state as it is at this moment, which is why each blink step has to rebuild
        // this kind.
        return ChatCustomerService::messageView(m_message, m_jump->isLit(), m_send, this);
    case CustomMessageKind::GoodsShare: {
        const auto goods = GoodsShareMessage::of(m_message.customElem);
        return renderMessageItem(
            shareCard(goods->title, goods->coverUrl, ChatTranslation::tr(QStringLiteral("查看商品详情>>")), true));
    }
    case CustomMessageKind::ContentShare: {
        const auto content = ContentShareMessage::of(m_message.customElem);
        return renderMessageItem(
            shareCard(content->title, content->coverUrl, ChatTranslation::tr(QStringLiteral("查看分享详情>>")), false));
    }
    case CustomMessageKind::HoleShare: {
        const auto hole = HoleShareMessage::of(m_message.customElem);
        return renderMessageItem(
            shareCard(hole->title, hole->coverUrl, ChatTranslation::tr(QStringLiteral("查看分享详情>>")), false));
    }
    case CustomMessageKind::Link: {
        const auto link = getLinkMessage(m_message.customElem);
        // Made without a parent, like the other contents; renderMessageItem() gives it one.
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(plainMessageLabel(link->text.value_or(QString()), box, 16));
        const QString address = link->link.value_or(QString());
        // A fixed link text: nothing the peer wrote becomes markup.
        QLabel* details = linkLabel(ChatTranslation::tr(QStringLiteral("查看详情 >>")), linkColour(box), box,
            [box, address] { CustomLinkOpener::open(box, address); });
        details->setObjectName(QStringLiteral("linkDetails"));
        column->addWidget(details);
        return renderMessageItem(box);
    }
    case CustomMessageKind::WebLink: {
        const auto web = getWebLinkMessage(m_message.customElem);
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        line->addWidget(plainMessageLabel(web->title.value_or(QString()), box, 16));
        // The key is the words shown and the value the address behind them. Without hyperlinksText
        // the label is empty; a key without a value is shown as a link, but a click on it does
        // nothing.
        const QString key = web->hyperlinksText ? web->hyperlinksText->key.value_or(QString()) : QString();
        const std::optional<QString> value = web->hyperlinksText ? web->hyperlinksText->value : std::nullopt;
        QLabel* label = linkLabel(key, linkColour(box), box, [box, value] {
            if (value)
                launchWebURL(box, *value);
        });
        label->setObjectName(QStringLiteral("webLinkLabel"));
        QFont f = label->font();
        // Same size as the title before it, so that both read as one line.
        f.setPixelSize(16);
        label->setFont(f);
        line->addWidget(label);
        line->addStretch(1);
        column->addLayout(line);
        if (web->description && !web->description->isEmpty())
            column->addWidget(plainMessageLabel(*web->description, box, 16));
        return renderMessageItem(box);
    }
    case CustomMessageKind::Unknown:
        break;
    }
    return renderMessageItem(plainMessageLabel(ChatTranslation::tr(QStringLiteral("[自定义]")), nullptr));
}

// Wraps the content in a bubble at most 240 px wide. The bubble becomes the content's parent, so
// the single delete in build() frees both.
QWidget* CustomMessageElem::renderMessageItem(QWidget* content)
{
    auto* bubble = new QWidget(this);
    bubble->setObjectName(QStringLiteral("customBubble"));
    bubble->setMaximumWidth(240);
    auto* column = new QVBoxLayout(bubble);
    column->setContentsMargins(10, 10, 10, 10);
    content->setParent(bubble);
    column->addWidget(content);
    return bubble;
}

// Makes a parentless card for renderMessageItem() to adopt. With fit the whole picture is shown
// inside the square, perhaps with empty strips; without it the picture fills the square and what
// sticks out is cut off.
QWidget* CustomMessageElem::shareCard(const QString& title, const QString& coverUrl, const QString& details, bool fit)
{
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("shareCard"));
    card->setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* cover = new QLabel(card);
    cover->setObjectName(QStringLiteral("shareCover"));
    cover->setFixedSize(CoverSide, CoverSide);
    cover->setAlignment(Qt::AlignCenter);
    column->addWidget(cover);
    QPointer<QLabel> coverGuard(cover);
    // Asks with twice the side, 400 px, the number of physical pixels the cover takes at a pixel
    // ratio of 2. The guard is needed because a rebuild can delete the label before the picture
    // comes.
    FaceImageCache::instance().fetch(
        QUrl(coverUrl), QSize(CoverSide * 2, CoverSide * 2), [coverGuard, fit](const QImage& image) {
            // A failed picture leaves the empty square in place, so the card keeps its size.
            if (!coverGuard || image.isNull())
                return;
            const QSize box(CoverSide, CoverSide);
            const qreal ratio = coverGuard->devicePixelRatioF();
            // Scaled in physical pixels. At ratio 2 the box is 400 by 400: a picture of 800 by 400
            // becomes 400 by 200 with fit and stays 800 by 400 without.
            QImage scaled = image.scaled(
                box * ratio, fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            if (!fit) {
                // Cuts the middle out: for the 800 by 400 picture the copy starts at x = (800 -
                // 400) / 2 = 200 and y = 0.
                const QSize side = box * ratio;
                scaled = scaled.copy((scaled.width() - side.width()) / 2, (scaled.height() - side.height()) / 2,
                    side.width(), side.height());
            }
            QPixmap pixmap = QPixmap::fromImage(scaled);
            // Tells Qt that the pixels are physical, so 400 of them are drawn 200 wide; otherwise
            // the picture would be too large for the label.
            pixmap.setDevicePixelRatio(ratio);
            coverGuard->setPixmap(pixmap);
        });
    column->addSpacing(10);
    auto* name = new QLabel(card);
    name->setObjectName(QStringLiteral("shareTitle"));
    name->setTextFormat(Qt::PlainText);
    name->setMaximumWidth(CoverSide);
    QFont f = name->font();
    f.setPixelSize(14);
    name->setFont(f);
    // Measured with the font set just above; the tooltip keeps the full title for when it is cut.
    name->setText(name->fontMetrics().elidedText(title, Qt::ElideRight, CoverSide));
    name->setToolTip(title);
    column->addWidget(name);
    column->addSpacing(4);
    auto* more = plainMessageLabel(details, card);
    more->setProperty("kind", QStringLiteral("link"));
    column->addWidget(more);
    return card;
}

void CustomMessageElem::launchWebURL(QWidget* context, const QString& address)
{
    CustomLinkOpener::open(context, CustomLinkOpener::withScheme(address));
}
