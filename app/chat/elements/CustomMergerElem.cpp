/*
 * Shows a merged forward in two steps: a card with its title, a few abstract lines and a footer,
 * and a dialog with the messages inside. A click on the card creates the dialog over the card's
 * window, and the dialog starts its download while being constructed, with a state label in place
 * of the rows. On success each message becomes an entry; on failure the label's text changes. An
 * entry that is itself a merged forward holds another card, so nested forwards open in further
 * dialogs.
 */
#include "chat/elements/CustomMergerElem.h"

#include "chat/elements/CustomMediaElemBuilder.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatMessageSummary.h"
#include "platform/chat/kit/ChatTimeText.h"
#include "platform/chat/kit/ChatTranslation.h"
#include "widgets/ElidedLabel.h"

#include <QDateTime>
#include <QDebug>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace kolvane::chat;

namespace {
QLabel* plainLabel(const QString& text, QWidget* parent, int pixelSize, bool wrap)
{
    auto* label = new QLabel(parent);
    // The format comes before the text, so markup in a message is shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(wrap);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    return label;
}
} // namespace

CustomMergerElem::CustomMergerElem(const ChatMessage& message, bool, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
{
    setObjectName(QStringLiteral("mergerElem"));
    setProperty("kind", QStringLiteral("card"));
    setAttribute(Qt::WA_StyledBackground, true);
    setCursor(Qt::PointingHandCursor);
    setFixedWidth(Width);
    // A message without its merger element still gives a card, with an empty title and the footer.
    const ChatMergerElem merger = message.mergerElem.value_or(ChatMergerElem());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    // Title and lines come from the sender: plain text, one line each.
    auto* title = new ElidedLabel(merger.title, this);
    title->setObjectName(QStringLiteral("mergerTitle"));
    QFont bold = title->font();
    bold.setPixelSize(14);
    bold.setWeight(QFont::Medium);
    title->setFont(bold);
    column->addWidget(title);
    // At most four lines are shown: of six the first four are taken, and an empty list adds no
    // label.
    for (const QString& line : merger.abstractList.mid(0, 4)) {
        auto* label = new ElidedLabel(line, this);
        label->setObjectName(QStringLiteral("mergerAbstract"));
        label->setProperty("kind", QStringLiteral("weak"));
        QFont f = label->font();
        f.setPixelSize(12);
        label->setFont(f);
        column->addWidget(label);
    }
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setProperty("kind", QStringLiteral("weak"));
    column->addWidget(rule);
    QLabel* footer = plainLabel(ChatTranslation::tr(FooterText), this, 12, false);
    footer->setObjectName(QStringLiteral("mergerFooter"));
    footer->setProperty("kind", QStringLiteral("weak"));
    column->addWidget(footer);
}

void CustomMergerElem::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
    QWidget::mouseReleaseEvent(event);
}

// Shows the dialog and returns it without passing on ownership. The dialog deletes itself when
// closed, so a caller or a receiver of opened must not use the pointer after that without a guard.
CustomMergerMessageList* CustomMergerElem::open()
{
    auto* list = new CustomMergerMessageList(window(), m_message);
    list->open();
    Q_EMIT opened(list);
    return list;
}

CustomMergerMessageList::CustomMergerMessageList(QWidget* over, const ChatMessage& merger)
    : QDialog(over)
{
    setObjectName(QStringLiteral("mergerMessageList"));
    // Closing destroys the dialog, possibly while load is still waiting, which is why load checks
    // a guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    const QString title = merger.mergerElem ? merger.mergerElem->title : QString();
    setWindowTitle(title.isEmpty() ? ChatTranslation::tr(CustomMergerElem::FooterText) : title);
    if (over) {
        const QSize size = over->window()->size();
        // Half the window's width and four fifths of its height, with lower limits: 1200 x 1000
        // gives 600 x 800, while 600 x 350 gives 360 x 300.
        resize(std::max(360, int(size.width() * 0.5)), std::max(300, int(size.height() * 0.8)));
    }
    auto* column = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("mergerScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    m_rows = new QVBoxLayout(body);
    m_rows->setSpacing(16);
    m_state = plainLabel(ChatTranslation::tr(LoadingText), body, 14, true);
    m_state->setObjectName(QStringLiteral("mergerState"));
    m_state->setAlignment(Qt::AlignCenter);
    m_rows->addWidget(m_state);
    // Entries are inserted ahead of the label and this stretch; the stretch takes the spare
    // height, so a short list stays at the top.
    m_rows->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    auto* close = new QPushButton(ChatTranslation::tr(CloseText), this);
    close->setObjectName(QStringLiteral("mergerClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(close, 0, Qt::AlignRight);
    // Started last, because load works on m_state and m_rows, which have to exist by then.
    load(merger.msgID);
}

// Fetches the messages inside the forward and fills the list. The msgID is taken by value, since
// the coroutine outlives the constructor call that passes it. Unless the dialog is gone, it ends
// with one loaded signal that tells success from failure.
QCoro::Task<> CustomMergerMessageList::load(QString msgID)
{
    QPointer<CustomMergerMessageList> self(this);
    const ChatResult<QList<ChatMessage>> found = co_await ChatKitCore::instance().sdk().downloadMergerMessage(msgID);
    // After the wait the dialog may be deleted; nothing of it may be used before this check.
    if (!self)
        co_return;
    if (!found.ok()) {
        // The service's own words are not for the user.
        qInfo().noquote() << QStringLiteral("merged forward not loaded: ") + QString::number(found.code);
        m_state->setText(ChatTranslation::tr(FailedText));
        Q_EMIT loaded(false);
        co_return;
    }
    m_messages = found.data;
    // Hidden, not deleted: the label keeps its place in the layout behind the entries.
    m_state->hide();
    // Counting up from 0 keeps the entries in the order of the answer; inserting each at 0 would
    // reverse them.
    int at = 0;
    for (const ChatMessage& message : std::as_const(m_messages))
        m_rows->insertWidget(at++, entry(message));
    Q_EMIT loaded(true);
}

// Builds one entry, a line with sender and time above the content. The box has no parent at first
// and gets one when load inserts it into the layout.
QWidget* CustomMergerMessageList::entry(const ChatMessage& message)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("mergerEntry"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const QString when = ChatTimeText::text(message.timestamp, QDateTime::currentDateTime());
    QLabel* head = plainLabel(ChatMessageSummary::senderName(message) + QStringLiteral("  ") + when, box, 12, false);
    head->setObjectName(QStringLiteral("mergerSender"));
    head->setProperty("kind", QStringLiteral("weak"));
    column->addWidget(head);
    // A merged forward becomes a nested card, media get their own view and text is shown in full.
    // Other kinds, and messages whose element is absent, fall back to the summary text.
    QWidget* content = nullptr;
    if (message.elemType == ElemType::Merger)
        content = new CustomMergerElem(message, false, box);
    else if (QWidget* media = CustomMediaElemBuilder::build(message, message.isSelf.value_or(true)))
        content = media;
    else if (message.elemType == ElemType::Text && message.textElem)
        content = plainLabel(message.textElem->text, box, 14, true);
    else
        content = plainLabel(ChatMessageSummary::text(message), box, 14, true);
    // Views that set their own object name keep it; only unnamed ones, such as the plain labels,
    // get the common name.
    content->setObjectName(content->objectName().isEmpty() ? QStringLiteral("mergerContent") : content->objectName());
    // Views from the media builder were created without a parent; from here on the box owns them.
    content->setParent(box);
    // Words take the list's width and wrap in it: an aligned item keeps its
    // one-line width and would cut the lines it wraps into.
    if (qobject_cast<QLabel*>(content))
        column->addWidget(content);
    else
        column->addWidget(content, 0, Qt::AlignLeft);
    return box;
}
