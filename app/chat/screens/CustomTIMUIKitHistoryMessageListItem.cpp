/*
 * Builds one row of the message history from a message. The constructor picks the form: a divider,
 * a notice or a recall line is finished at once, while other messages get a content widget that a
 * caller's row builder may wrap, or that goes into the default row with avatar, sender, marks,
 * reactions and menu. That default row keeps pointers to its parts, from which fitTo works out how
 * wide the content may be whenever the row's width or the selection check box changes. Measured
 * sizes are cached until the width limits or the layout change. The hover bar and the check box
 * are made when first needed, and actions leave the row through the callbacks of its environment.
 */
#include "chat/screens/CustomTIMUIKitHistoryMessageListItem.h"

#include "chat/elements/CustomMediaElemBuilder.h"
#include "chat/elements/CustomMergerElem.h"
#include "chat/elements/CustomMessageHoverBar.h"
#include "chat/elements/CustomTIMUIKitTextElem.h"
#include "chat/screens/ChatQuestionCard.h"
#include "chat/screens/CustomMessageToolTip.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatGroupReadReceiptView.h"
#include "platform/chat/kit/ChatMessageSelection.h"
#include "platform/chat/kit/ChatMessageSummary.h"
#include "platform/chat/kit/ChatReactionPanel.h"
#include "platform/chat/kit/ChatReadReceiptModel.h"
#include "platform/chat/kit/ChatThemeModel.h"
#include "platform/chat/kit/ChatTimeText.h"
#include "platform/chat/kit/ChatTranslation.h"
#include "platform/json/JsonText.h"
#include "platform/views/ResourceIcons.h"
#include "widgets/DialogManager.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace kolvane::chat;

namespace {
// An invalid colour, as from a theme that sets none, leaves the widget with the palette it has.
void setTextColour(QWidget* widget, const QColor& colour)
{
    if (!colour.isValid())
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// One of the unread divider's lines: from `from` at its left end to `to` at its right.
class UnreadDividerLine : public QWidget {
public:
    UnreadDividerLine(const QColor& from, const QColor& to, QWidget* parent)
        : QWidget(parent)
        , m_from(from)
        , m_to(to)
    {
        setObjectName(QStringLiteral("unreadDividerLine"));
        setFixedSize(100, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The gradient spans the widget's own width, so the two colours lie exactly at its ends.
        QLinearGradient fade(0, 0, width(), 0);
        fade.setColorAt(0, m_from);
        fade.setColorAt(1, m_to);
        QPainter(this).fillRect(rect(), fade);
    }

private:
    QColor m_from;
    QColor m_to;
};

// The format is set to plain before the text goes in: QLabel would otherwise guess, and a name or
// message that looks like markup would be rendered instead of shown as typed.
QLabel* smallLabel(const QString& text, QWidget* parent, int pixelSize)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    return label;
}
} // namespace

// The branches that return early make no content, row line or menu. That is why the event handlers
// and fitTo test m_content, m_line and m_toolTip before they use them.
CustomTIMUIKitHistoryMessageListItem::CustomTIMUIKitHistoryMessageListItem(
    const ChatMessage& message, const Environment& environment, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_env(environment)
    , m_isJumpTarget(!message.msgID.isEmpty() && message.msgID == environment.jumpMsgID)
{
    // A message without a msgID is named by its local id, so its row can still be found by object
    // name.
    setObjectName(QStringLiteral("row_") + (message.msgID.isEmpty() ? message.id : message.msgID));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const ChatTheme& theme = ChatThemeModel::instance().theme();
    // A message that does not say whose it is counts as the user's own; recallerName makes the
    // same choice.
    const bool isSelf = message.isSelf.value_or(true);

    if (message.elemType == ElemType::TimeDivider) {
        // notice() returns its QLabel as a plain QWidget, so the cast succeeds. The environment's
        // clock supplies the present time in milliseconds, against which the divider's text is
        // worded.
        QLabel* label = qobject_cast<QLabel*>(
            notice(ChatTimeText::text(message.timestamp, QDateTime::fromMSecsSinceEpoch(m_env.now()))));
        label->setObjectName(QStringLiteral("timeDivider"));
        setTextColour(label, theme.timeDividerColor);
        return;
    }
    if (message.elemType == ElemType::UnreadDivider) {
        buildUnreadDivider(theme);
        return;
    }
    if (message.elemType == ElemType::GroupTips) {
        QWidget* label = notice(ChatMessageSummary::text(message));
        label->setObjectName(QStringLiteral("groupTips"));
        // Replaces the 20 pixels above and below that notice() set: a group tip keeps its space
        // below and has none above.
        label->setContentsMargins(0, 0, 0, 20);
        setTextColour(label, theme.weakTextColor);
        return;
    }
    if (message.status == MessageStatus::Recalled) {
        const QString name = recallerName(message);
        // Re-editing is offered for the user's own text while isRevocable holds for the time it
        // was sent. This is decided as the row is made; other recalled messages get the plain
        // notice below.
        if (isSelf && message.elemType == ElemType::Text && isRevocable(message.timestamp, m_env.now())) {
            auto* label = new QLabel(this);
            label->setObjectName(QStringLiteral("reEdit"));
            label->setTextFormat(Qt::RichText);
            label->setAlignment(Qt::AlignCenter);
            label->setContentsMargins(0, 20, 0, 20);
            // All four values go in through one arg() call, which replaces the places in a single
            // pass. With chained calls, a percent sign and digit in a translated text would be
            // taken for a place to fill.
            label->setText(
                QStringLiteral("<span style=\"color:%1\">%2</span><a href=\"#\" style=\"color:%3; "
                               "text-decoration:none\">%4</a>")
                    .arg(theme.weakTextColor.name(), ChatTranslation::tr(QStringLiteral("您撤回了一条消息，")),
                        // On the list's own background, where the palette's link colour reads.
                        label->palette().color(QPalette::Link).name(),
                        ChatTranslation::tr(QStringLiteral("重新编辑"))));
            QFont f = label->font();
            f.setPixelSize(12);
            label->setFont(f);
            // The text is copied into the handler, so the link needs nothing more from the
            // message. A message without a text element gives an empty string to edit.
            const QString text = message.textElem ? message.textElem->text : QString();
            connect(label, &QLabel::linkActivated, this, [this, text](const QString&) {
                if (m_env.reEdit)
                    m_env.reEdit(text);
            });
            layout()->addWidget(label);
            return;
        }
        // The name is passed as an option of the translation, so each language can put it where
        // its sentence needs it.
        QWidget* label = notice(ChatTranslation::tr(QStringLiteral("{{option2}}撤回了一条消息"),
            ChatTranslation::Options { { QStringLiteral("option2"), name } }));
        label->setObjectName(QStringLiteral("recalled"));
        setTextColour(label, theme.weakTextColor);
        return;
    }
    m_content = messageItemBuilder(message, isSelf);
    // The row builder is handed the finished content and may put it in a row of its own. If it
    // returns null, the same content goes on into the default row, so a builder that declines must
    // leave it usable. With a row of its own, m_lineLayout is not set here and fitTo leaves the
    // widths alone.
    if (m_env.builders.messageRowBuilder) {
        if (QWidget* whole = m_env.builders.messageRowBuilder(message, m_content)) {
            whole->setParent(this);
            column->addWidget(whole);
            return;
        }
    }
    buildDefaultRow(isSelf);
}

// A text between two lines, centred by equal stretches at both ends. Each line is transparent at
// its outer end and coloured beside the text; fixed colours stand in where the theme has no valid
// primary colour.
void CustomTIMUIKitHistoryMessageListItem::buildUnreadDivider(const ChatTheme& theme)
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("unreadDivider"));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 20, 0, 20);
    line->setSpacing(20);
    const QColor primary = theme.primaryColor;
    QLabel* label = smallLabel(ChatTranslation::tr(QStringLiteral("以下为未读消息")), box, 12);
    label->setObjectName(QStringLiteral("unreadDividerText"));
    QFont medium = label->font();
    medium.setWeight(QFont::Medium);
    label->setFont(medium);
    // The primary colour where it reads on the list's ground (the app theme's
    // dark blue does not on its dark ground).
    setTextColour(label,
        CustomTIMUIKitTextElem::readableOn(
            primary.isValid() ? primary : QColor(0x14, 0x7A, 0xFF), palette().color(QPalette::Window)));
    line->addStretch(1);
    line->addWidget(new UnreadDividerLine(
                        QColor::fromRgba(0x00C0E1FF), primary.isValid() ? primary : QColor(0xC0, 0xE1, 0xFF), box),
        0, Qt::AlignVCenter);
    line->addWidget(label);
    // The right line ends in its own colour with alpha 0, so it fades out without needing to know
    // the background.
    QColor fadeOut = primary.isValid() ? primary : QColor(0x14, 0x7A, 0xFF);
    fadeOut.setAlpha(0);
    line->addWidget(new UnreadDividerLine(primary.isValid() ? primary : QColor(0x14, 0x7A, 0xFF), fadeOut, box), 0,
        Qt::AlignVCenter);
    line->addStretch(1);
    layout()->addWidget(box);
}

// Makes a centred, wrapping label and puts it into the row's layout itself, so callers just name
// and colour it. They may replace the margins afterwards, as the group tip does.
QWidget* CustomTIMUIKitHistoryMessageListItem::notice(const QString& text, int pixelSize)
{
    QLabel* label = smallLabel(text, this, pixelSize);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(0, 20, 0, 20);
    layout()->addWidget(label);
    return label;
}

// The message time is in seconds, the present in milliseconds and rounded up to whole seconds. For
// a message of second 1000, a present of 1119000 ms gives 1119 - 1000 = 119 and still passes; one
// millisecond later it rounds to 1120, the difference is 120 and the time is over. A message time
// ahead of this clock gives a negative difference and passes.
bool CustomTIMUIKitHistoryMessageListItem::isRevocable(qint64 timestamp, qint64 nowMs)
{
    const qint64 nowSeconds = (nowMs + 999) / 1000;
    return nowSeconds - timestamp < 120;
}

// Gives the id of the quoted message and the line to show for it, or nothing when the message is
// no reply.
std::optional<std::pair<QString, QString>> CustomTIMUIKitHistoryMessageListItem::replyOf(const ChatMessage& message)
{
    // This check must come first: it proves that the data is an object with a messageReply object
    // in it. The lookup below is on a const value, where a missing key is undefined behaviour in
    // nlohmann::json instead of adding an entry.
    if (!isReplyMessage(message))
        return std::nullopt;
    const auto json = JsonText::read(message.cloudCustomData).value_or(nlohmann::ordered_json());
    const auto& reply = json["messageReply"];
    // A field that is missing or not a string reads as empty, since get<std::string>() would throw
    // on another type.
    const auto text = [&reply](const char* key) {
        const auto it = reply.find(key);
        return it != reply.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    const QString sender = text("messageSender");
    const QString abstract = text("messageAbstract");
    // Sender "Ann" and abstract "Hi" give "Ann：Hi"; without a sender the abstract stands alone,
    // with no leading colon.
    return std::make_pair(text("messageID"), sender.isEmpty() ? abstract : sender + QStringLiteral("：") + abstract);
}

// Custom data can hold anything, so each level is checked before the next is read: text that does
// not parse, or is no object, is simply not a reply.
bool CustomTIMUIKitHistoryMessageListItem::isReplyMessage(const ChatMessage& message)
{
    if (message.cloudCustomData.isEmpty())
        return false;
    const auto json = JsonText::read(message.cloudCustomData).value_or(nlohmann::ordered_json());
    if (!json.is_object())
        return false;
    const auto reply = json.find("messageReply");
    // is_object() has to be tested before value(), which throws on other types. A missing
    // messageID yields the null default, which is not a string, so the answer is false.
    return reply != json.end() && reply->is_object() && reply->value("messageID", nlohmann::ordered_json()).is_string();
}

// The card lives in the coroutine's frame and so outlasts the wait for the answer. The result is
// true for a confirmed resend and empty otherwise; false is not among the results, and the caller
// treats empty as no.
QCoro::Task<std::optional<bool>> CustomTIMUIKitHistoryMessageListItem::showResendMsgFailDialog(QWidget* context)
{
    ChatQuestionCard card(QStringLiteral("resendQuestion"),
        ChatTranslation::tr(QStringLiteral("您确定要重发这条消息么？")), QStringLiteral("resendQuestionText"));
    card.text->setProperty("kind", QStringLiteral("title"));
    QWidget* content = card.content;
    QPushButton* no = card.addButton(
        ChatTranslation::tr(QStringLiteral("取消")), QStringLiteral("resendNo"), QStringLiteral("danger"));
    // "取消" closes it without an answer, as a click beside it does.
    connect(no, &QPushButton::clicked, content, [content] { DialogManager::dismiss(content); });
    QPushButton* yes = card.addButton(
        ChatTranslation::tr(QStringLiteral("确定")), QStringLiteral("resendYes"), QStringLiteral("primary"));
    // The 1 merely makes this an answer: the code below asks whether there is an outcome, not
    // which one.
    connect(yes, &QPushButton::clicked, content, [content] { DialogManager::finish(content, 1); });
    const std::optional<int> outcome = co_await DialogManager::open(context, content);
    if (!outcome)
        co_return std::nullopt;
    co_return true;
}

// Falls back from the nickname to the sender and last to the user id, so the result can be empty
// only when all three are.
QString CustomTIMUIKitHistoryMessageListItem::recallerName(const ChatMessage& message)
{
    if (message.isSelf.value_or(true))
        return ChatTranslation::tr(QStringLiteral("您"));
    if (!message.nickName.isEmpty())
        return message.nickName;
    if (!message.sender.isEmpty())
        return message.sender;
    return message.userID;
}

// Returns a widget in every case, usually without a parent yet; the caller has to place it. Media
// is tried first, so the picture, sound, video and file cases of the switch are reached only when
// the media builder made nothing.
QWidget* CustomTIMUIKitHistoryMessageListItem::messageItemBuilder(const ChatMessage& message, bool isSelf)
{
    // The test for an empty id matters when no jump is pending: the target may then be empty too,
    // and a message without an id would match it.
    const bool jump = !message.msgID.isEmpty() && message.msgID == m_env.jumpMsgID;
    // Pictures, voice, video and files have views of their own; they do not blink.
    if (QWidget* media = CustomMediaElemBuilder::build(message, isSelf)) {
        // The media view is not told about the jump, so the jump mark is cleared from here. A text
        // bubble gets the callback handed to it instead.
        if (jump && m_env.clearJumpLater)
            m_env.clearJumpLater();
        return media;
    }
    QWidget* content = nullptr;
    switch (message.elemType) {
    case ElemType::Text: {
        auto* bubble = new CustomTIMUIKitTextElem(message, isSelf, jump, m_env.clearJumpLater);
        content = bubble;
        if (const auto reply = replyOf(message)) {
            // The quoted message above the text; a click goes to it.
            auto* box = new QWidget;
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(4);
            QLabel* quote = smallLabel(reply->second, box, 12);
            // fitTo finds the quote by this name to set its widths.
            quote->setObjectName(QStringLiteral("replyQuote"));
            quote->setWordWrap(true);
            quote->setCursor(Qt::PointingHandCursor);
            // Kept because the label's own text becomes HTML below, and fitTo must measure the
            // words without the markup.
            quote->setProperty("plainText", reply->second);
            setTextColour(quote, ChatThemeModel::instance().theme().weakTextColor);
            // smallLabel made the label plain, and a link needs rich text. The quote is escaped
            // for the same reason, so that "a<b" shows as typed and does not open a tag.
            quote->setTextFormat(Qt::RichText);
            quote->setText(
                QStringLiteral("<a href=\"#\" style=\"color:%1; text-decoration:none\">%2</a>")
                    .arg(ChatThemeModel::instance().theme().weakTextColor.name(), reply->second.toHtmlEscaped()));
            const QString target = reply->first;
            connect(quote, &QLabel::linkActivated, this, [this, target](const QString&) {
                if (m_env.jumpTo)
                    m_env.jumpTo(target);
            });
            column->addWidget(quote, 0, isSelf ? Qt::AlignRight : Qt::AlignLeft);
            // The bubble moves into the box, so the content is then a plain widget with the bubble
            // inside. Code that wants the bubble must search the children as well as test the
            // content itself.
            bubble->setParent(box);
            column->addWidget(bubble, 0, isSelf ? Qt::AlignRight : Qt::AlignLeft);
            content = box;
        }
        break;
    }
    // For this and the next two kinds the caller's builder decides. With no builder, or one that
    // returns null, content stays null and the fallback after the switch applies.
    case ElemType::Custom:
        if (m_env.builders.customMessageItemBuilder)
            content = m_env.builders.customMessageItemBuilder(message, jump, m_env.clearJumpNow);
        break;
    case ElemType::Location:
        if (m_env.builders.locationMessageItemBuilder)
            content = m_env.builders.locationMessageItemBuilder(message, jump, m_env.clearJumpNow);
        break;
    case ElemType::Face:
        if (m_env.builders.faceMessageItemBuilder)
            content = m_env.builders.faceMessageItemBuilder(message, jump, m_env.clearJumpNow);
        break;
    case ElemType::GroupTips:
        content = smallLabel(ChatTranslation::tr(QStringLiteral("[群系统消息]")), nullptr, 14);
        break;
    case ElemType::Merger:
        if (message.mergerElem) {
            // The merged-messages view takes no jump flag either, so the jump is cleared here as
            // for media.
            if (jump && m_env.clearJumpLater)
                m_env.clearJumpLater();
            content = new CustomMergerElem(message, isSelf);
        }
        break;
    case ElemType::Image:
    case ElemType::Sound:
    case ElemType::Video:
    case ElemType::File: {
        // The element's one-line summary in a plain bubble.
        ChatMessage shown = message;
        auto* bubble = new CustomTIMUIKitTextElem(shown, isSelf, jump, m_env.clearJumpLater);
        // The bubble must hold a label of this name, as the result is used at once. The summary
        // replaces the text the bubble set for itself and is escaped, so that a file name with
        // markup characters stays readable.
        bubble->findChild<QLabel*>(QStringLiteral("bubbleText"))
            ->setText(ChatMessageSummary::text(message).toHtmlEscaped());
        content = bubble;
        break;
    }
    default:
        break;
    }
    // Covers unknown kinds, missing builders, builders that return null and a merger message
    // without its element, so callers need no null test.
    if (!content)
        content = smallLabel(ChatTranslation::tr(QStringLiteral("[未知消息]")), nullptr, 14);
    return content;
}

// Needs m_content to be set. It nests, from the inside out: the content with its marks, a column
// with the sender's name above, the line with the avatar, and the line that can take the check
// box. Own messages are built towards the right edge, others towards the left.
void CustomTIMUIKitHistoryMessageListItem::buildDefaultRow(bool isSelf)
{
    const ChatTheme& theme = ChatThemeModel::instance().theme();
    auto* outer = new QWidget(this);
    outer->setObjectName(QStringLiteral("messageRow"));
    auto* line = new QHBoxLayout(outer);
    line->setContentsMargins(isSelf ? 0 : 8, 0, isSelf ? 8 : 0, 12);
    line->setSpacing(10);
    m_lineLayout = line;
    m_isSelf = isSelf;

    // The avatar is optional; without one m_avatar is null and fitTo reserves no room for it.
    QWidget* avatar = m_env.avatarBuilder ? m_env.avatarBuilder(m_message) : nullptr;
    if (avatar)
        avatar->setParent(outer);
    m_avatar = avatar;

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    if (!isSelf && m_env.isGroup) {
        const QString name = ChatMessageSummary::senderName(m_message);
        QLabel* sender = smallLabel(name, outer, 14);
        sender->setObjectName(QStringLiteral("senderName"));
        // The name may take the window's width divided by 1.7: 588 pixels in a window of 1000.
        // QLabel does not shorten text itself, so the name is elided to that limit here, after
        // smallLabel has set the font it is measured with.
        sender->setMaximumWidth(static_cast<int>(m_env.windowWidth / 1.7));
        sender->setText(sender->fontMetrics().elidedText(name, Qt::ElideRight, sender->maximumWidth()));
        setTextColour(sender, theme.weakTextColor);
        column->addWidget(sender, 0, isSelf ? Qt::AlignRight : Qt::AlignLeft);
    }

    auto* bubbleLine = new QHBoxLayout;
    bubbleLine->setSpacing(6);
    m_bubbleLine = bubbleLine;
    auto* status = new QVBoxLayout;
    status->setSpacing(0);
    m_status = status;
    // The status column keeps the hover bar's height, not its width.
    status->addSpacing(24);
    // The stretch pushes the mark to the bottom, level with the end of the message.
    status->addStretch(1);
    // A message has at most one mark: the resend button on a failed one of the user's, the read
    // state in a one-to-one chat, or the group's read count if the message asked for receipts.
    // Without a mark the column has no width, which fitTo checks.
    if (isSelf && m_message.status == MessageStatus::Failed) {
        auto* failed = new QToolButton(outer);
        failed->setObjectName(QStringLiteral("sendFailed"));
        failed->setIcon(ResourceIcons::icon(ResourceIcons::Name::Error, theme.cautionColor));
        failed->setIconSize(QSize(18, 18));
        failed->setFixedSize(18, 18);
        failed->setAutoRaise(true);
        // A send that failed may have reached the peer after all: sending it
        // again is the user's choice, never one stray click's.
        // The question belongs to the window: the history may rebuild this row
        // while it is open.
        connect(failed, &QToolButton::clicked, this, [this] {
            // The handler holds copies of the callback and the message and not `this`, so the
            // answer still works after the row has been deleted. The window is its context: once
            // that is gone, the handler is not called.
            QCoro::connect(showResendMsgFailDialog(window()), window(),
                [resend = m_env.resend, message = m_message](const std::optional<bool>& confirmed) {
                    // Closing the question without an answer arrives as an empty value and counts
                    // as no.
                    if (confirmed.value_or(false) && resend)
                        resend(message);
                });
        });
        status->addWidget(failed, 0, Qt::AlignRight);
    } else if (isSelf && !m_env.isGroup && m_env.showReadState
        && (m_message.status == MessageStatus::Sending || m_message.status == MessageStatus::Sent)) {
        QLabel* read = smallLabel(m_message.isPeerRead.value_or(false) ? ChatTranslation::tr(QStringLiteral("已读"))
                                                                       : ChatTranslation::tr(QStringLiteral("未读")),
            outer, 12);
        read->setObjectName(QStringLiteral("readState"));
        setTextColour(
            read, CustomTIMUIKitTextElem::readableOn(theme.readStateColor, palette().color(QPalette::Window)));
        status->addWidget(read, 0, Qt::AlignRight);
    } else if (isSelf && m_env.isGroup && m_env.showReadState && m_message.needReadReceipt
        && (m_message.status == MessageStatus::Sending || m_message.status == MessageStatus::Sent)) {
        auto* read = new ChatGroupReadReceiptView(m_env.receipts, m_message.msgID, outer);
        QFont font = read->font();
        font.setPixelSize(12);
        read->setFont(font);
        // As wide as its widest state from the start, so that a count coming
        // in never takes room from the message.
        const QFontMetrics metrics(font);
        int widest = 0;
        for (const QString& state :
            { ChatTranslation::tr(QStringLiteral("全部已读")), ChatTranslation::tr(QStringLiteral("未读")),
                QStringLiteral("999") + ChatTranslation::tr(QStringLiteral("人已读")) })
            widest = std::max(widest, metrics.horizontalAdvance(state));
        // States measuring 48, 24 and 62 pixels give a minimum of 64.
        read->setMinimumWidth(widest + 2);
        read->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setTextColour(
            read, CustomTIMUIKitTextElem::readableOn(theme.readStateColor, palette().color(QPalette::Window)));
        status->addWidget(read, 0, Qt::AlignRight);
    }
    m_content->setParent(outer);
    // Read before fitTo first narrows the content. Later calls start again from this value, so the
    // content can grow back when the row gets wider.
    m_contentMaximum = m_content->maximumWidth();
    // Lets eventFilter note where the content was pressed.
    m_content->installEventFilter(this);
    // A right click anywhere on the message, a link in its text included, is
    // the message's: its labels offer no menu of their own.
    QList<QLabel*> labels = m_content->findChildren<QLabel*>();
    // findChildren does not return the widget it is called on, so content that is itself a label,
    // such as the fallback for unknown messages, is added by hand.
    if (auto* label = qobject_cast<QLabel*>(m_content))
        labels.append(label);
    // Under this policy Qt leaves the menu event to the parent widget, and so it climbs to this
    // row's contextMenuEvent.
    for (QLabel* label : std::as_const(labels))
        label->setContextMenuPolicy(Qt::NoContextMenu);
    // Made before any hover bar exists; hoverBar() hands the bar over when it makes one.
    m_toolTip = new CustomMessageToolTip(this, nullptr, m_message, m_env);
    QWidget* shownContent = m_content;
    // Reactions are looked up by msgID, so a message without one gets no panel.
    if (m_env.reactions && !m_message.msgID.isEmpty()) {
        // The reactions under the text inside a text bubble, else under the content.
        auto* reactions = new ChatReactionPanel(m_env.reactions, m_message.msgID);
        auto* bubble = qobject_cast<CustomTIMUIKitTextElem*>(m_content);
        // In a reply the bubble sits inside the box with the quote, hence the second search.
        if (!bubble)
            bubble = m_content->findChild<CustomTIMUIKitTextElem*>();
        if (bubble && bubble->layout()) {
            bubble->layout()->addWidget(reactions);
        } else {
            // From here the shown content is a wrapper round m_content. The hover bar is placed by
            // the wrapper, while fitTo goes on limiting m_content itself.
            shownContent = new QWidget(outer);
            shownContent->setObjectName(QStringLiteral("contentBox"));
            auto* box = new QVBoxLayout(shownContent);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(0);
            box->addWidget(m_content, 0, isSelf ? Qt::AlignRight : Qt::AlignLeft);
            box->addWidget(reactions, 0, isSelf ? Qt::AlignRight : Qt::AlignLeft);
        }
    }
    if (isSelf) {
        bubbleLine->addStretch(1);
        bubbleLine->addLayout(status);
        bubbleLine->addWidget(shownContent, 0, Qt::AlignBottom);
    } else {
        bubbleLine->addWidget(shownContent, 0, Qt::AlignBottom);
        // The dot needs a value that is present and not 1: a sound message with no localCustomInt
        // gets none.
        if (m_message.elemType == ElemType::Sound && m_message.localCustomInt && *m_message.localCustomInt != 1) {
            auto* dot = new QLabel(outer);
            dot->setObjectName(QStringLiteral("unplayedDot"));
            m_unplayedDot = dot;
            // Drawn for the screen's pixel ratio, so the dot is sharp at 10 logical pixels.
            dot->setPixmap(
                ResourceIcons::pixmap(ResourceIcons::Name::Dot, theme.cautionColor, 10, outer->devicePixelRatioF()));
            dot->setFixedSize(10, 10);
            bubbleLine->addWidget(dot, 0, Qt::AlignTop);
        }
        bubbleLine->addLayout(status);
        bubbleLine->addStretch(1);
    }
    column->addLayout(bubbleLine);
    m_shownContent = shownContent;

    if (!isSelf && avatar)
        line->addWidget(avatar, 0, Qt::AlignTop);
    line->addLayout(column, 1);
    if (isSelf && avatar)
        line->addWidget(avatar, 0, Qt::AlignTop);

    // In multi-select the check box leads the row, and a tap anywhere on the row
    // (not on what the message holds) chooses it or lets it go.
    auto* selectLine = new QHBoxLayout;
    selectLine->setContentsMargins(0, 0, 0, 0);
    selectLine->setSpacing(0);
    selectLine->addWidget(outer, 1);
    m_selectLine = selectLine;
    m_line = outer;
    // The cast holds because the constructor gave this widget a QVBoxLayout before it called here.
    static_cast<QVBoxLayout*>(layout())->addLayout(selectLine);
    // The row has no real width yet, so the expected one is used, or the window's when none is
    // given; resizeEvent corrects it. This comes before followSelection, which refits only a row
    // that has been fitted once.
    fitTo(m_env.rowWidth > 0 ? m_env.rowWidth : m_env.windowWidth);
    if (m_env.selection)
        connect(m_env.selection, &ChatMessageSelection::changed, this,
            &CustomTIMUIKitHistoryMessageListItem::followSelection);
    followSelection();
}

// Brings the row in line with the selection; it is run once as the row is built and again on each
// change. A message without a msgID cannot be chosen and shows no check box.
void CustomTIMUIKitHistoryMessageListItem::followSelection()
{
    const bool active = m_env.selection && m_env.selection->isActive() && !m_message.msgID.isEmpty();
    // Taken before checkBox() may make the box, so a new box counts as not shown and the change is
    // noticed below. isHidden() asks for the box's own state, which is right even while the row is
    // not on screen.
    const bool checkWasShown = m_check && !m_check->isHidden();
    if (active)
        checkBox();
    if (m_check) {
        m_check->setVisible(active);
        m_check->setChecked(active && m_env.selection->contains(m_message.msgID));
    }
    // While choosing, clicks pass through the message and land on the row, where mouseReleaseEvent
    // toggles it. Links and buttons inside the message do not react meanwhile.
    if (m_line)
        m_line->setAttribute(Qt::WA_TransparentForMouseEvents, active);
    // The check box takes its room from the message.
    if (m_fittedWidth > 0 && checkWasShown != active) {
        const int width = m_fittedWidth;
        // fitTo returns at once for a width it has already fitted, so the stored one is cleared to
        // make it work out the room again. The box's visibility must be set before this, as fitTo
        // reads it.
        m_fittedWidth = 0;
        fitTo(width);
    }
    if (active && m_hoverBar)
        m_hoverBar->setVisible(false);
    if (active && m_toolTip)
        m_toolTip->close();
}

// Makes the bar and its timer together on first use, so a row the pointer has not entered carries
// neither. Returns null for rows without a message line, such as notices.
QWidget* CustomTIMUIKitHistoryMessageListItem::hoverBar()
{
    if (m_hoverBar || !m_line)
        return m_hoverBar;
    // Quick actions while the pointer is over the message (desktop).
    m_hoverBar = new CustomMessageHoverBar(m_message, m_line);
    m_hoverBar->setVisible(false);
    connect(m_hoverBar, &CustomMessageHoverBar::tapped, this, &CustomTIMUIKitHistoryMessageListItem::onHoverTap);
    m_hoverCheck = new QTimer(this);
    m_hoverCheck->setInterval(HoverCheckMs);
    connect(m_hoverCheck, &QTimer::timeout, this, &CustomTIMUIKitHistoryMessageListItem::checkPointerStillOver);
    if (m_toolTip)
        m_toolTip->setHoverBar(m_hoverBar);
    placeHoverBar();
    return m_hoverBar;
}

// Makes the box on first use, at the front of the line that buildDefaultRow kept for it. Rows
// without that line get null. It starts hidden, and followSelection shows it.
QCheckBox* CustomTIMUIKitHistoryMessageListItem::checkBox()
{
    if (m_check || !m_selectLine)
        return m_check;
    m_check = new QCheckBox(this);
    m_check->setObjectName(QStringLiteral("selectCheck"));
    // The box only displays the choice: clicks go through to the row, so that box and row share
    // one way of toggling.
    m_check->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_check->setFocusPolicy(Qt::NoFocus);
    m_check->setContentsMargins(m_isSelf ? 16 : 0, 10, 12, 0);
    m_check->hide();
    m_selectLine->insertWidget(0, m_check, 0, Qt::AlignTop);
    return m_check;
}

// Keeps the height for the last width asked, since working it out goes through the whole nested
// layout and layouts may ask repeatedly. Whatever changes the row's content or limits must set
// m_measuredWidth to -1, or the old height is returned.
int CustomTIMUIKitHistoryMessageListItem::heightForWidth(int width) const
{
    if (width != m_measuredWidth) {
        m_measuredHeight = QWidget::heightForWidth(width);
        m_measuredWidth = width;
    }
    return m_measuredHeight;
}

QSize CustomTIMUIKitHistoryMessageListItem::minimumSizeHint() const
{
    if (!m_minimumSize)
        m_minimumSize = QWidget::minimumSizeHint();
    return *m_minimumSize;
}

// A layout request means that something inside the row may want another size, such as a reaction
// added to it, so both cached sizes are dropped.
bool CustomTIMUIKitHistoryMessageListItem::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        m_measuredWidth = -1;
        m_minimumSize.reset();
    }
    return QWidget::event(event);
}

// Sets how wide the content may be in a row of this width. It does nothing for rows without the
// default line, for widths of zero or less, and for the width already fitted; to force a refit,
// clear m_fittedWidth first.
void CustomTIMUIKitHistoryMessageListItem::fitTo(int width)
{
    if (!m_content || !m_lineLayout || width <= 0 || width == m_fittedWidth)
        return;
    m_fittedWidth = width;
    // The cached sizes were worked out under the old limits and would be wrong even for the same
    // width, as when the check box appears.
    m_measuredWidth = -1;
    m_minimumSize.reset();
    // What the row gives the bubble line: its padding, the avatar and its gap,
    // the check box in multi-select, then the marks beside the content.
    const QMargins padding = m_lineLayout->contentsMargins();
    // An own row of 600 with an avatar of 40 and a mark of 24: 600 - 8 padding leaves 592, less 40
    // + 10 is 542, less 24 + 6 is 512. The content gets at most that, or the ContentShare part of
    // 600 if that is less.
    int room = width - padding.left() - padding.right();
    if (m_avatar)
        room -= m_avatar->sizeHint().width() + m_lineLayout->spacing();
    if (m_check && !m_check->isHidden()) {
        const QMargins around = m_check->contentsMargins();
        room -= m_check->sizeHint().width() + around.left() + around.right();
    }
    // An empty status column reports no width, and then its gap is not taken off either.
    const int marks = m_status->sizeHint().width();
    if (marks > 0)
        room -= marks + m_bubbleLine->spacing();
    if (m_unplayedDot)
        room -= m_unplayedDot->sizeHint().width() + m_bubbleLine->spacing();
    // In a very narrow row the room can fall below zero, which is no valid maximum width, so it
    // stops at 0.
    const int cap = std::max(0, std::min(room, static_cast<int>(width * ContentShare)));
    m_content->setMaximumWidth(std::min(m_contentMaximum, cap));
    QList<CustomTIMUIKitTextElem*> bubbles = m_content->findChildren<CustomTIMUIKitTextElem*>();
    if (auto* bubble = qobject_cast<CustomTIMUIKitTextElem*>(m_content))
        bubbles.prepend(bubble);
    // Bubbles are held to 0.7 of the window as well: with a cap of 750 in a window of 1000, a
    // bubble gets 700.
    for (CustomTIMUIKitTextElem* bubble : std::as_const(bubbles))
        bubble->setMaximumBubbleWidth(std::min(cap, static_cast<int>(m_env.windowWidth * 0.7)));
    if (auto* quote = m_content->findChild<QLabel*>(QStringLiteral("replyQuote"))) {
        quote->setMaximumWidth(cap);
        const QString words = quote->property("plainText").toString();
        // A wrapping label may settle for less width than its words need, so the quote is made at
        // least as wide as they are. Words of 180 pixels under a cap of 400 give 182; words of 900
        // give 400 and wrap.
        quote->setMinimumWidth(std::min(quote->fontMetrics().horizontalAdvance(words) + 2, cap));
    }
    placeHoverBar();
}

void CustomTIMUIKitHistoryMessageListItem::placeHoverBar()
{
    if (!m_hoverBar || !m_shownContent || !m_line)
        return;
    m_hoverBar->adjustSize();
    // The shown content and the bar are both children of m_line, so this geometry can be used for
    // the bar without mapping.
    const QRect content = m_shownContent->geometry();
    const int gap = m_bubbleLine ? m_bubbleLine->spacing() : 6;
    // The bar goes on the side facing the middle of the row. For an own message starting at 300,
    // with a gap of 6 and a bar of 120, x is 174; starting at 80 it would be -46 and is brought to
    // 0. QRect's right() is the last pixel inside, hence the 1.
    int x = m_isSelf ? content.left() - gap - m_hoverBar->width() : content.right() + 1 + gap;
    // A wide message leaves no room beside it: the bar then lies over its edge.
    x = std::clamp(x, 0, std::max(0, m_line->width() - m_hoverBar->width()));
    m_hoverBar->move(x, content.top());
    // The bar can overlap the message, so it has to lie above its siblings.
    m_hoverBar->raise();
}

// fitTo returns early when just the height changed, so the bar is placed again here in any case.
void CustomTIMUIKitHistoryMessageListItem::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitTo(width());
    placeHoverBar();
}

// Carries out the hover bar's buttons by id; other ids do nothing. m_toolTip needs no test,
// because the bar exists only in a row whose m_line was set, and buildDefaultRow makes the menu
// before that. A reply falls back to the plain reply callback where there is no messageAction.
void CustomTIMUIKitHistoryMessageListItem::onHoverTap(const QString& id, const QPoint& inWindow)
{
    if (id == QLatin1String("reaction")) {
        m_toolTip->open(inWindow, true, true);
    } else if (id == QLatin1String("more")) {
        m_toolTip->open(inWindow, true, false);
    } else if (id == QLatin1String("reply")) {
        // From the hover bar a reply in a group also starts an @ of the sender.
        if (m_env.messageAction)
            m_env.messageAction(m_message, QStringLiteral("hoverReply"));
        else if (m_env.reply)
            m_env.reply(m_message);
    } else if (id == QLatin1String("forward")) {
        if (m_env.messageAction)
            m_env.messageAction(m_message, QStringLiteral("forward"));
    }
}

// Notes the press in window coordinates for the menu and lets the event go on, so links and
// buttons in the content work as usual.
bool CustomTIMUIKitHistoryMessageListItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::MouseButtonPress && m_toolTip) {
        auto* press = static_cast<QMouseEvent*>(event);
        m_toolTip->rememberTapDown(m_content->mapTo(window(), press->position().toPoint()));
    }
    return QWidget::eventFilter(watched, event);
}

// In multi-select the message line and the check box ignore the mouse, so a click on them arrives
// here. Other buttons and ordinary mode take the default path.
void CustomTIMUIKitHistoryMessageListItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_check && m_check->isVisible() && event->button() == Qt::LeftButton && m_env.selection) {
        m_env.selection->toggle(m_message);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CustomTIMUIKitHistoryMessageListItem::enterEvent(QEnterEvent* event)
{
    // A message still being sent has nothing to act on yet; in multi-select a tap chooses.
    const bool choosing = m_env.selection && m_env.selection->isActive();
    if (m_line && !m_message.msgID.isEmpty() && !choosing) {
        // The call makes the bar and its timer if needed. With m_line tested above, both exist
        // afterwards and are used without a further test.
        hoverBar();
        placeHoverBar();
        m_hoverBar->setVisible(true);
        m_hoverCheck->start();
    }
    QWidget::enterEvent(event);
}

void CustomTIMUIKitHistoryMessageListItem::leaveEvent(QEvent* event)
{
    // The timer is made together with the bar, so this test covers both.
    if (m_hoverBar) {
        m_hoverBar->setVisible(false);
        m_hoverCheck->stop();
    }
    QWidget::leaveEvent(event);
}

// Scrolling can move the row from under a pointer that rests, without a leave event to hide the
// bar, so the position is checked after each move.
void CustomTIMUIKitHistoryMessageListItem::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    checkPointerStillOver();
}

// A hidden row must not keep its timer running or come back with the bar still showing.
void CustomTIMUIKitHistoryMessageListItem::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_hoverBar) {
        m_hoverBar->setVisible(false);
        m_hoverCheck->stop();
    }
}

// Run by the timer and after moves, for the cases where no leave event comes.
void CustomTIMUIKitHistoryMessageListItem::checkPointerStillOver()
{
    // isVisibleTo() asks whether the bar would show if the row did, so a bar left on in a row that
    // is off screen still gets past this test and is hidden below.
    if (!m_hoverBar || !m_hoverBar->isVisibleTo(this))
        return;
    if (isVisible() && rect().contains(mapFromGlobal(QCursor::pos())))
        return;
    m_hoverBar->setVisible(false);
    m_hoverCheck->stop();
}

// Opens the menu at the pointer, in window coordinates. The place is not compared with the
// content, so a right click beside the message opens it too. Notices, and every row while
// choosing, pass the event on.
void CustomTIMUIKitHistoryMessageListItem::contextMenuEvent(QContextMenuEvent* event)
{
    const bool choosing = m_env.selection && m_env.selection->isActive();
    if (m_content && m_toolTip && !choosing && m_content->geometry().isValid()) {
        m_toolTip->open(window()->mapFromGlobal(event->globalPos()), false, false);
        event->accept();
        return;
    }
    QWidget::contextMenuEvent(event);
}
