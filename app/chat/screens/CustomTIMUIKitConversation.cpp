/*
 * Shows the conversations held by the controller's model as a scrolling column of rows and passes
 * taps and menu choices back. Model and friendship changes do not touch single rows: they lead
 * through scheduleRebuild to rebuild, which replaces the whole content. Each rebuild, like each
 * scroll, ends in a check of whether the last row is in view, which asks the controller for the
 * next page. Row pointers are therefore short-lived and must not be kept across turns of the event
 * loop. Two flags track failed reads, one for the text in an empty list and one for the toast.
 */
#include "chat/screens/CustomTIMUIKitConversation.h"

#include "models/common/ResponseEnvelope.h"

#include "platform/chat/kit/ChatConversationController.h"
#include "platform/chat/kit/ChatConversationModel.h"
#include "platform/chat/kit/ChatFriendshipModel.h"
#include "platform/chat/kit/ChatPopupMenu.h"
#include "platform/views/ResourceIcons.h"
#include "widgets/CustomSnackbar.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroTask>
#include <QDebug>

using namespace kolvane::chat;

CustomTIMUIKitConversation::CustomTIMUIKitConversation(std::shared_ptr<ChatConversationController> controller,
    TapHandler onTap, EmptyBuilder emptyBuilder, CustomTIMUIKitConversationItem::LastMessageBuilder lastMessageBuilder,
    QWidget* parent)
    : QWidget(parent)
    , m_controller(std::move(controller))
    , m_onTap(std::move(onTap))
    , m_emptyBuilder(std::move(emptyBuilder))
    , m_lastMessageBuilder(std::move(lastMessageBuilder))
    , m_scroll(new QScrollArea(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_scroll);
    connect(
        &m_controller->model(), &ChatConversationModel::changed, this, &CustomTIMUIKitConversation::scheduleRebuild);
    connect(&ChatFriendshipModel::instance(), &ChatFriendshipModel::changed, this,
        &CustomTIMUIKitConversation::scheduleRebuild);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
        &CustomTIMUIKitConversation::loadMoreWhenLastRowShows);
    // With three failures in a row the first sets both flags, schedules one rebuild and shows one
    // toast, and the next two do nothing. The answered signal clears both flags, so a later
    // failure is told again.
    connect(&m_controller->model(), &ChatConversationModel::loadFailed, this, [this] {
        if (!m_readFailed) {
            m_readFailed = true;
            scheduleRebuild();
        }
        if (m_failureShown)
            return;
        m_failureShown = true;
        showErrorToast(this, ResponseEnvelope::NoReplyMessage);
    });
    connect(&m_controller->model(), &ChatConversationModel::answered, this, [this] {
        m_failureShown = false;
        m_readFailed = false;
        scheduleRebuild();
    });
    // Shows at once whatever the model already holds, before a read is started.
    rebuild();
    // Nothing has been read since the sign-in (the service was away then): read it now.
    if (!m_controller->model().isAnswered())
        QCoro::connect(m_controller->refresh(), this, [](bool) {});
}

// Keeps the model's order. If no conversation has either id the result is empty, and rebuild then
// treats the list as having no rows.
QList<ChatConversation> CustomTIMUIKitConversation::getFilteredConversation() const
{
    QList<ChatConversation> list;
    for (const ChatConversation& conversation : m_controller->model().conversations()) {
        if (!conversation.groupID.isEmpty() || !conversation.userID.isEmpty())
            list.append(conversation);
    }
    return list;
}

// Read from the live widget tree, in the order rebuild created the rows; loadMoreWhenLastRowShows
// relies on that order to find the last one. The pointers die with the next rebuild.
QList<CustomTIMUIKitConversationItem*> CustomTIMUIKitConversation::rows() const
{
    return findChildren<CustomTIMUIKitConversationItem*>();
}

void CustomTIMUIKitConversation::scheduleRebuild()
{
    // Rows are replaced on a later turn: the change may come from a row's own click.
    if (m_rebuildPending)
        return;
    // A burst of signals in one turn leads to a single rebuild.
    m_rebuildPending = true;
    QTimer::singleShot(0, this, &CustomTIMUIKitConversation::rebuild);
}

void CustomTIMUIKitConversation::rebuild()
{
    // Cleared before any work, so that a change signalled during the rebuild schedules another one
    // and is not lost.
    m_rebuildPending = false;
    // Taken before the content is swapped and put back afterwards, so that a model change does not
    // throw the user back to the top.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    const QList<ChatConversation> list = getFilteredConversation();
    auto* content = new QWidget;
    // Without rows there are three outcomes: the caller's empty view once the model is answered,
    // the failure text if the last read failed, or a blank area while neither holds.
    if (list.isEmpty()) {
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        // "None" only when the service said so.
        if (m_emptyBuilder && m_controller->model().isAnswered()) {
            layout->addWidget(m_emptyBuilder());
        } else if (m_readFailed) {
            auto* notRead = new QLabel(ResponseEnvelope::NoReplyMessage, content);
            notRead->setObjectName(QStringLiteral("conversationsNotRead"));
            notRead->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            notRead->setWordWrap(true);
            layout->setContentsMargins(0, 100, 0, 0);
            layout->addWidget(notRead);
            layout->addStretch(1);
        }
        // The former rows layout is deleted with the old content below, so the pointer must not
        // survive it. Null also tells loadMoreWhenLastRowShows that there is nothing to measure.
        m_rows = nullptr;
    } else {
        m_rows = new QVBoxLayout(content);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(0);
        const std::optional<ChatConversation> selected = m_controller->model().selectedConversation();
        for (const ChatConversation& conversation : list) {
            const bool isSelected = selected && selected->conversationID == conversation.conversationID;
            auto* row = new CustomTIMUIKitConversationItem(conversation, isSelected, m_lastMessageBuilder, content);
            row->setObjectName(conversation.conversationID);
            // The lambdas hold their own copy of the conversation, since `list` ends with this
            // method and the model may change before the click.
            connect(row, &CustomTIMUIKitConversationItem::tapped, this,
                [this, conversation] { onTapConvItem(conversation); });
            connect(row, &CustomTIMUIKitConversationItem::secondaryTapped, this,
                [this, conversation](const QPoint& at) { openMenuFor(conversation, at); });
            m_rows->addWidget(row);
        }
        m_rows->addStretch(1);
    }
    // takeWidget hands ownership back, so the old content has to be deleted here. On the first run
    // it returns null, and deleting null does nothing.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scrolled);
    // After the layout has settled: the last row may already be in view.
    QTimer::singleShot(0, this, &CustomTIMUIKitConversation::loadMoreWhenLastRowShows);
}

// Clears only the toast flag. m_readFailed stays, so an empty list goes on showing the failure
// text until a read is answered.
void CustomTIMUIKitConversation::readAgain()
{
    m_failureShown = false;
    QCoro::connect(m_controller->refresh(), this, [](bool) {});
}

// Because rebuild ends by scheduling this check, pages go on loading until the rows fill the view
// or the model has no more.
void CustomTIMUIKitConversation::loadMoreWhenLastRowShows()
{
    if (!m_rows || !m_controller->model().hasMore())
        return;
    const QList<CustomTIMUIKitConversationItem*> all = rows();
    if (all.isEmpty())
        return;
    QWidget* last = all.constLast();
    // The last row's place in viewport coordinates. With rows 61 high and a viewport of 600, the
    // twelfth row starts at 671 and is out of view; scrolled down by 72 it starts at 599, its
    // first pixel shows and the next page is asked for.
    const QRect inViewport(last->mapTo(m_scroll->viewport(), QPoint(0, 0)), last->size());
    if (!inViewport.intersects(m_scroll->viewport()->rect()))
        return;
    // The controller runs one page load at a time and says no to a second.
    QCoro::connect(m_controller->loadData(), this, [](bool) {});
}

// The handler runs before the selection changes, so during the call the model still holds the
// previous one. The highlight is drawn from the model's selection when the rows are rebuilt.
void CustomTIMUIKitConversation::onTapConvItem(const ChatConversation& conversation)
{
    if (m_onTap)
        m_onTap(conversation);
    m_controller->model().setSelectedConversation(conversation);
}

void CustomTIMUIKitConversation::openMenuFor(const ChatConversation& conversation, const QPoint& globalPosition)
{
    // A second right click closes the menu still open. m_menu is a QPointer, so a menu already
    // deleted reads as null here.
    if (m_menu)
        m_menu->close();
    m_menu = new ChatPopupMenu(this);
    // The actions hold a share of the controller, so it lives at least as long as they do. Their
    // results are connected with this widget as context, so no toast is tried once the list has
    // gone.
    auto controller = m_controller;
    const QColor ink = m_menu->palette().color(QPalette::Text);
    // What the service refused, or left unanswered, changed nothing: the user hears of it.
    const auto sayFailure = [this](const ChatResult<>& result) {
        if (result.ok())
            return;
        qInfo().noquote() << QStringLiteral("conversation change failed: ") + QString::number(result.code)
                + QStringLiteral(" ") + result.desc;
        showErrorToast(this,
            ChatConversationController::isUnanswered(result.code) ? ResponseEnvelope::NoReplyMessage
                                                                  : OperationFailedText);
    };
    m_menu->addAction(ResourceIcons::icon(ResourceIcons::Name::ClearAll, ink), QStringLiteral("清除消息"), this,
        [this, controller, conversation, sayFailure] {
            QCoro::connect(controller->clearHistory(conversation), this, sayFailure);
        });
    // Icon, text and request all come from the state at opening: a pinned conversation offers
    // "取消置顶" and sends false, an unpinned one offers "置顶" and sends true.
    m_menu->addAction(
        ResourceIcons::icon(conversation.isPinned ? ResourceIcons::Name::PinBottom : ResourceIcons::Name::PinTop, ink),
        conversation.isPinned ? QStringLiteral("取消置顶") : QStringLiteral("置顶"), this,
        [this, controller, conversation, sayFailure] {
            QCoro::connect(
                controller->pinConversation(conversation.conversationID, !conversation.isPinned), this, sayFailure);
        });
    m_menu->addAction(ResourceIcons::icon(ResourceIcons::Name::Delete, ink), QStringLiteral("删除会话"), this,
        [this, controller, conversation, sayFailure] {
            QCoro::connect(controller->deleteConversation(conversation.conversationID), this, sayFailure);
        });
    m_menu->openAt(this, globalPosition);
}
