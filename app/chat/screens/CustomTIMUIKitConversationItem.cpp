/*
 * Lays out one conversation as a row: avatar with unread badge, name and time, and below them a
 * preview of the draft or last message. The constructor builds all child widgets from the
 * conversation it is given, using the small text methods for badge, time and preview. A draft with
 * text takes precedence over the last message throughout the second line. The row paints its own
 * background and bottom line, and reports clicks as signals without acting on them.
 */
#include "chat/screens/CustomTIMUIKitConversationItem.h"

#include "chat/elements/CustomAvatar.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatMessageSummary.h"
#include "platform/chat/kit/ChatTimeText.h"
#include "platform/chat/kit/ChatUnreadBadge.h"
#include "platform/views/ResourceIcons.h"
#include "services/core/Clock.h"
#include "widgets/ElidedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

using namespace kolvane::chat;

namespace {
// One line of coloured runs (a prefix, then the text) that ends in "…" where
// it no longer fits, instead of being cut through a character.
class ElidedRuns : public QLabel {
public:
    using Run = std::pair<QString, QColor>;

    ElidedRuns(QList<Run> runs, QWidget* parent)
        : QLabel(parent)
        , m_runs(std::move(runs))
    {
        // Rich text is what lets one label show runs in different colours.
        setTextFormat(Qt::RichText);
        // The text's width must not count in the layout: a long message would otherwise widen the
        // row. It also keeps the setText in resizeEvent from feeding back into the width.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Line breaks become spaces before anything is measured, so that the preview stays on one
        // line.
        for (Run& run : m_runs)
            run.first.replace(QLatin1Char('\n'), QLatin1Char(' '));
        elide();
    }

    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }
    // The owner sets the font after construction, when the text has already been cut for the old
    // one; it has to be measured again.
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            elide();
    }

private:
    // Always starts from the full runs, so text cut in a narrow row comes back when the row
    // widens. With a content width of 101 the room is 100: a first run of 40 is shown whole and
    // leaves 60, a second of 90 is cut to 60, and the loop stops there.
    void elide()
    {
        const QFontMetrics metrics = fontMetrics();
        // A pixel of slack: the runs are measured apart, the label lays them out together.
        int room = std::max(0, contentsRect().width() - 1);
        QString html;
        for (const Run& run : std::as_const(m_runs)) {
            const int wide = metrics.horizontalAdvance(run.first);
            const QString shown = wide <= room ? run.first : metrics.elidedText(run.first, Qt::ElideRight, room);
            // Escaping comes after measuring and cutting, so that entities are neither counted nor
            // split, and a message containing "<b>" shows those characters. Both values go into
            // one arg call, so a "%1" or "%2" inside the message is not taken for a placeholder.
            html += QStringLiteral("<span style=\"color:%1\">%2</span>").arg(run.second.name(), shown.toHtmlEscaped());
            // Once a run has been cut the line is full; later runs are left out.
            if (wide > room)
                break;
            room -= wide;
        }
        setText(html);
    }

    QList<Run> m_runs;
};

const QColor MutedBellColour(0x99, 0x99, 0x99);

QLabel* conversationIcon(ResourceIcons::Name name, const QColor& colour, int side, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Drawn at the parent's device pixel ratio so that it stays sharp on scaled screens, while
    // `side` remains the size in layout units.
    label->setPixmap(ResourceIcons::pixmap(name, colour, side, parent->devicePixelRatioF()));
    label->setFixedSize(side, side);
    return label;
}

// Changes only WindowText, the role a label draws its plain text with, and leaves the rest of the
// palette alone.
void setColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}
} // namespace

// m_muted is true for every receive option other than Receive; a missing option is compared as -1.
// It decides the badge's form and the bell.
CustomTIMUIKitConversationItem::CustomTIMUIKitConversationItem(
    const ChatConversation& conversation, bool selected, LastMessageBuilder lastMessageBuilder, QWidget* parent)
    : QWidget(parent)
    , m_conversation(conversation)
    , m_selected(selected)
    , m_muted(conversation.recvOpt.value_or(-1) != ReceiveOpt::Receive)
{
    setFixedHeight(61);
    const ChatTheme& theme = ChatKitCore::instance().theme();
    auto* row = new QHBoxLayout(this);
    // The bottom margin is one more than the top, the height of the line that paintEvent draws
    // there.
    row->setContentsMargins(12, 10, 12, 11);
    row->setSpacing(12);

    auto* avatarBox = new QWidget(this);
    avatarBox->setFixedSize(46, 46);
    new CustomAvatar(conversation.faceUrl, 40, std::nullopt, conversation.type, avatarBox);
    if (conversation.unreadCount != 0) {
        // Created after the avatar, so it lies on top of it, and moved to the upper right corner:
        // a badge 18 wide starts at 28 in the box of 46. A muted conversation passes an empty
        // text, so no count is shown.
        auto* badge = new ChatUnreadBadge(m_muted ? QString() : badgeText(), theme.badgeColor, avatarBox);
        badge->move(avatarBox->width() - badge->width(), 0);
    }
    row->addWidget(avatarBox);

    auto* column = new QVBoxLayout;
    column->setSpacing(7);
    auto* firstLine = new QHBoxLayout;
    auto* name = new ElidedLabel(conversation.showName, this);
    name->setObjectName(QStringLiteral("conversationName"));
    QFont nameFont = name->font();
    nameFont.setPixelSize(14);
    name->setFont(nameFont);
    setColour(name, palette().color(QPalette::Text));
    // The name takes the spare width, so the time keeps its place at the right edge.
    firstLine->addWidget(name, 1);
    auto* time = new QLabel(timeText(), this);
    QFont timeFont = time->font();
    timeFont.setPixelSize(12);
    time->setFont(timeFont);
    setColour(time, theme.weakTextColor);
    firstLine->addWidget(time);
    column->addLayout(firstLine);

    if (isHaveSecondLine()) {
        auto* secondLine = new QHBoxLayout;
        QWidget* custom = nullptr;
        const bool hasDraft = conversation.draftText && !conversation.draftText->isEmpty();
        // The caller's builder is asked only when there is no draft. If it returns null, the
        // built-in preview below is used.
        if (!hasDraft && conversation.lastMessage && lastMessageBuilder)
            custom = lastMessageBuilder(*conversation.lastMessage, conversation.groupAtInfoList);
        if (custom) {
            custom->setParent(this);
            secondLine->addWidget(custom, 1);
        } else {
            QList<ElidedRuns::Run> runs;
            if (!hasDraft && conversation.lastMessage) {
                const int status = conversation.lastMessage->status;
                // Only a message still being sent or one that failed gets a mark; with a draft
                // showing, neither does.
                if (status == MessageStatus::Sending || status == MessageStatus::Failed) {
                    QLabel* mark = status == MessageStatus::Sending
                        ? conversationIcon(ResourceIcons::Name::Reply, theme.weakTextColor, 16, this)
                        : conversationIcon(ResourceIcons::Name::Error, theme.cautionColor, 16, this);
                    mark->setObjectName(QStringLiteral("lastMessageStatus"));
                    secondLine->addWidget(mark);
                    secondLine->addSpacing(2);
                }
            }
            if (hasDraft) {
                runs.append({ QStringLiteral("[草稿] "), theme.draftColor });
                runs.append({ *conversation.draftText, palette().color(QPalette::WindowText) });
            } else {
                // The pointer needs no check: isHaveSecondLine let us in, and without a draft that
                // means there is a last message.
                const ChatMessage& last = *conversation.lastMessage;
                const QString at = ChatMessageSummary::atPrefix(conversation.groupAtInfoList);
                if (!at.isEmpty())
                    runs.append({ at, theme.cautionColor });
                runs.append({ ChatMessageSummary::text(last), theme.weakTextColor });
            }
            auto* preview = new ElidedRuns(runs, this);
            preview->setObjectName(QStringLiteral("lastMessagePreview"));
            // The preview may be cut to the row's width; the tooltip holds the full text.
            preview->setToolTip(previewText());
            QFont font = preview->font();
            font.setPixelSize(13);
            preview->setFont(font);
            secondLine->addWidget(preview, 1);
        }
        // The bell belongs to the second line, so a muted conversation with neither draft nor
        // message shows none.
        if (m_muted) {
            QLabel* bell = conversationIcon(ResourceIcons::Name::BellOff, MutedBellColour, 14, this);
            bell->setObjectName(QStringLiteral("mutedBell"));
            secondLine->addWidget(bell);
        }
        column->addLayout(secondLine);
    }
    row->addLayout(column, 1);
}

bool CustomTIMUIKitConversationItem::isHaveSecondLine() const
{
    return (m_conversation.draftText && !m_conversation.draftText->isEmpty()) || m_conversation.lastMessage;
}

// Examples: 0 gives an empty text, 99 gives "99", 100 gives "99+", and a muted conversation with 5
// unread gives "·".
QString CustomTIMUIKitConversationItem::badgeText() const
{
    if (m_conversation.unreadCount == 0)
        return {};
    if (m_muted)
        return QStringLiteral("·");
    return m_conversation.unreadCount >= 100 ? QStringLiteral("99+") : QString::number(m_conversation.unreadCount);
}

// A draft time other than zero wins over the last message's time, whether or not the draft has
// text. Zero counts as no time and leaves the label empty.
QString CustomTIMUIKitConversationItem::timeText() const
{
    qint64 seconds = 0;
    if (m_conversation.draftTimestamp && *m_conversation.draftTimestamp != 0)
        seconds = *m_conversation.draftTimestamp;
    else if (m_conversation.lastMessage)
        seconds = m_conversation.lastMessage->timestamp;
    if (seconds == 0)
        return {};
    return ChatTimeText::text(seconds, Clock::now());
}

// The one-string form of the preview. It must follow the same order as the constructor's runs,
// draft first and then prefix and message, or the tooltip would differ from the line it explains.
QString CustomTIMUIKitConversationItem::previewText() const
{
    if (m_conversation.draftText && !m_conversation.draftText->isEmpty())
        return QStringLiteral("[草稿] ") + *m_conversation.draftText;
    if (!m_conversation.lastMessage)
        return {};
    return ChatMessageSummary::atPrefix(m_conversation.groupAtInfoList)
        + ChatMessageSummary::text(*m_conversation.lastMessage);
}

void CustomTIMUIKitConversationItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(m_selected ? QPalette::AlternateBase : QPalette::Window));
    // Drawn after the background, which would otherwise cover it. At a height of 61 the line is at
    // y 60.
    p.fillRect(QRect(0, height() - 1, width(), 1), palette().color(QPalette::Mid));
}

void CustomTIMUIKitConversationItem::mouseReleaseEvent(QMouseEvent* event)
{
    // The release goes to the widget that was pressed even if the pointer has left it, so dragging
    // off the row cancels the click.
    if (!rect().contains(event->position().toPoint()))
        return;
    if (event->button() == Qt::LeftButton)
        Q_EMIT tapped();
    else if (event->button() == Qt::RightButton)
        Q_EMIT secondaryTapped(event->globalPosition().toPoint());
}
