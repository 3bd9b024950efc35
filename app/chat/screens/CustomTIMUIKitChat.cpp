/*
 * Stacks a join-request banner, the history and the input into one view, and routes the user's
 * actions on messages to the chat SDK and the results back into the history. setConversation
 * switches the view: it stores the old draft while the old conversation is still set, then raises
 * m_generation so that late answers for the old one are dropped. Typed text runs from sendInput
 * through sendText or createTextAtMessage into sendCreated, which shows a pending copy and later
 * replaces it with the outcome. The SDK calls are coroutines that can outlive the view, so they
 * hold a QPointer to it and test it after waiting.
 */
#include "chat/screens/CustomTIMUIKitChat.h"

#include "chat/elements/CustomAvatar.h"
#include "chat/elements/CustomMessageHoverBar.h"
#include "chat/screens/CustomTIMUIKitChatInput.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatConversationModel.h"
#include "platform/chat/kit/ChatForwardScreen.h"
#include "platform/chat/kit/ChatInputField.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatMessageSelection.h"
#include "platform/chat/kit/ChatMessageSummary.h"
#include "platform/chat/kit/ChatMessageUpdates.h"
#include "platform/chat/kit/ChatMultiSelectPanel.h"
#include "platform/chat/kit/ChatReactionModel.h"
#include "platform/chat/kit/ChatReadReceiptModel.h"
#include "platform/chat/kit/ChatThemeModel.h"
#include "platform/chat/kit/ChatTranslation.h"
#include "platform/chat/kit/ChatWidePopup.h"
#include "platform/views/ResourceIcons.h"
#include "widgets/CustomSnackbar.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace kolvane::chat;

CustomTIMUIKitChat::CustomTIMUIKitChat(QWidget* header, Settings settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(std::move(settings))
{
    // The order of the addWidget calls below is the order on screen from top to bottom: header if
    // given, banner, history, input box and multi-select panel. The banner and the panel start
    // hidden.
    setObjectName(QStringLiteral("chatView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A header is optional. One that is given becomes a child of this view and is deleted with it.
    if (header) {
        header->setParent(this);
        column->addWidget(header);
    }
    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("joinRequestBanner"));
    m_banner->setTextFormat(Qt::RichText);
    m_banner->setFixedHeight(36);
    m_banner->setAlignment(Qt::AlignCenter);
    m_banner->setCursor(Qt::PointingHandCursor);
    m_banner->setProperty("kind", QStringLiteral("tag"));
    // A QLabel has no clicked signal, so eventFilter watches the banner for the mouse release
    // instead.
    m_banner->installEventFilter(this);
    m_banner->hide();
    column->addWidget(m_banner);

    m_history = new CustomTIMUIKitHistoryMessageList(this);
    m_history->setHooks(m_settings.hooks);
    CustomTIMUIKitHistoryMessageListItem::Environment env;
    env.showReadState = m_settings.showReadState;
    env.builders = m_settings.builders;
    env.avatarBuilder = m_settings.avatarBuilder;
    // The callbacks below capture this QPointer instead of this, so one that is called after the
    // view was destroyed finds null and does nothing. They may name m_inputArea although it is
    // created further down, because they read the member when they run, not here.
    QPointer<CustomTIMUIKitChat> self(this);
    env.reEdit = [self](const QString& text) {
        if (!self)
            return;
        self->m_inputArea->field()->setText(text);
        self->m_inputArea->field()->requestFocus();
    };
    env.resend = [self](const ChatMessage& message) {
        if (self)
            self->resend(message);
    };
    env.reply = [self](const ChatMessage& message) {
        if (self)
            self->replyTo(message);
    };
    // The selection, reaction and receipt models have to exist before setEnvironment, since env
    // carries their pointers to the history. As children of this view they go when it goes.
    m_selection = new ChatMessageSelection(this);
    m_reactions = new ChatReactionModel(this);
    env.selection = m_selection;
    env.reactions = m_reactions;
    env.receipts = new ChatReadReceiptModel(this);
    env.messageAction = [self](const ChatMessage& message, const QString& action) {
        if (self)
            self->onMessageAction(message, action);
    };
    m_history->setEnvironment(env);
    // A played mark or a link preview kept on this device: the history shows the new copy.
    connect(&ChatMessageUpdates::instance(), &ChatMessageUpdates::updated, m_history,
        [this](const ChatMessage& message) { m_history->onRecvMessageModified(message); });
    // The history is the one row with a stretch factor, so it takes the height the other rows
    // leave over.
    column->addWidget(m_history, 1);

    auto* inputBox = new QWidget(this);
    m_inputBox = inputBox;
    inputBox->setObjectName(QStringLiteral("inputBox"));
    auto* inputColumn = new QVBoxLayout(inputBox);
    inputColumn->setContentsMargins(12, 8, 12, 8);
    m_replyBar = new QWidget(inputBox);
    m_replyBar->setObjectName(QStringLiteral("replyBar"));
    auto* replyLine = new QHBoxLayout(m_replyBar);
    replyLine->setContentsMargins(0, 0, 0, 0);
    m_replyText = new QLabel(m_replyBar);
    m_replyText->setTextFormat(Qt::PlainText);
    m_replyText->setProperty("kind", QStringLiteral("weak"));
    replyLine->addWidget(m_replyText, 1);
    auto* cancelReply = new QPushButton(m_replyBar);
    ResourceIcons::setIcon(cancelReply, ResourceIcons::Name::Close);
    cancelReply->setIconSize(QSize(14, 14));
    cancelReply->setObjectName(QStringLiteral("cancelReply"));
    cancelReply->setFlat(true);
    // Dropping m_replyTo is what cancels the reply, because sendInput tests that member and not
    // whether the bar is visible.
    connect(cancelReply, &QPushButton::clicked, this, [this] {
        m_replyTo.reset();
        m_replyBar->hide();
    });
    replyLine->addWidget(cancelReply);
    m_replyBar->hide();
    inputColumn->addWidget(m_replyBar);
    CustomTIMUIKitChatInput::Settings inputSettings;
    inputSettings.emojiPathPrefix = m_settings.emojiPathPrefix;
    inputSettings.emojiPathSuffix = m_settings.emojiPathSuffix;
    m_inputArea = new CustomTIMUIKitChatInput(
        inputSettings, this, m_history, [self](ChatConversation conversation, ChatResult<ChatCreatedMessage> created) {
            // A message can finish being created after the view was destroyed. It is then still
            // sent through the static sendDetached, which needs no view. One branch of the
            // conditional runs, so both may move from the same arguments.
            return self ? self->sendCreated(std::move(conversation), std::move(created))
                        : CustomTIMUIKitChat::sendDetached(std::move(conversation), std::move(created));
        });
    connect(m_inputArea->field(), &ChatInputField::sendRequested, this, &CustomTIMUIKitChat::sendInput);
    inputColumn->addWidget(m_inputArea);
    column->addWidget(inputBox);

    m_multiSelectPanel = new ChatMultiSelectPanel(m_selection, this);
    m_multiSelectPanel->hide();
    column->addWidget(m_multiSelectPanel);
    // Must be connected for the input box and the panel to change places, since the code that
    // starts or ends choosing does not touch either widget itself.
    connect(m_selection, &ChatMessageSelection::changed, this, &CustomTIMUIKitChat::followSelection);
    connect(m_multiSelectPanel, &ChatMultiSelectPanel::forwardOneByOne, this,
        [this] { openForward(m_selection->selectedOldestFirst(), ChatForwarder::Mode::OneByOne); });
    connect(m_multiSelectPanel, &ChatMultiSelectPanel::forwardMerged, this,
        [this] { openForward(m_selection->selectedOldestFirst(), ChatForwarder::Mode::Merged); });
    // The ids are gathered before selection mode ends, so the list does not depend on what ending
    // it does to the selection. An empty choice ends the mode without calling the service.
    connect(m_multiSelectPanel, &ChatMultiSelectPanel::deleteSelected, this, [this] {
        QStringList ids;
        for (const ChatMessage& message : m_selection->selected())
            ids.append(message.msgID);
        m_selection->setActive(false);
        if (!ids.isEmpty())
            remove(ids);
    });
    // Registers a plain pointer with the SDK, so the destructor has to take it back.
    ChatKitCore::instance().sdk().addGroupListener(this);
    // The draft goes with its own account, while it is still the signed-in one.
    connect(
        &ChatConversationModel::instance(), &ChatConversationModel::signingOut, this, &CustomTIMUIKitChat::saveDraft);
    // The signal can concern a conversation other than the one shown, hence the comparison of ids.
    connect(&ChatConversationModel::instance(), &ChatConversationModel::historyCleared, this,
        [this](const QString& conversationID) {
            if (m_conversation && m_conversation->conversationID == conversationID)
                m_history->showCleared();
        });
}

// With m_conversation empty, the saveDraft call in the destructor returns at its first check.
// Raising m_generation makes a join-request answer still on its way fail its comparison.
void CustomTIMUIKitChat::leaveDeleted()
{
    // Its draft is not left behind: the service would list the conversation again for it.
    m_conversation.reset();
    ++m_generation;
}

// Keeps the input box and the multi-select panel exclusive: exactly one of them is set visible,
// depending on whether the selection is active.
void CustomTIMUIKitChat::followSelection()
{
    const bool choosing = m_selection->isActive();
    m_inputBox->setVisible(!choosing);
    m_multiSelectPanel->setVisible(choosing);
}

// Dispatches on the action's name; a name not listed here does nothing. Revoke and remove are
// QCoro tasks, which start at the call and run on although the returned task is dropped.
void CustomTIMUIKitChat::onMessageAction(const ChatMessage& message, const QString& action)
{
    if (action == QLatin1String("forward")) {
        // The message is put into the selection without turning selection mode on. That is how
        // openForward can later tell this case from a multi-selection and clear it again.
        m_selection->add(message);
        QList<ChatMessage> one;
        one.append(message);
        openForward(one, ChatForwarder::Mode::OneByOne);
    } else if (action == QLatin1String("hoverReply")) {
        // For the mention that follows, an unset isSelf counts as the user's own message, so no
        // mention is made when the sender's side is unknown. The name shown is the nickname, or
        // the sender id when the nickname is empty.
        replyTo(message);
        // Another member's message in a group: the reply mentions its sender.
        if (!message.groupID.isEmpty() && !message.isSelf.value_or(true))
            m_inputArea->field()->startMention(
                !message.nickName.isEmpty() ? message.nickName : message.sender, message.sender);
    } else if (action == QLatin1String("multiSelect")) {
        // Choosing starts with the message the menu was opened on already picked.
        m_selection->setActive(true);
        m_selection->add(message);
    } else if (action == QLatin1String("revoke")) {
        revoke(message.msgID);
    } else if (action == QLatin1String("delete")) {
        // One the service never took is known by its local id alone.
        remove(QStringList(message.msgID.isEmpty() ? message.id : message.msgID));
    }
}

// Opens the target picker for a list held by value, so clearing the selection on the way does not
// change what is forwarded. Nothing opens for an empty list or without a conversation.
void CustomTIMUIKitChat::openForward(QList<ChatMessage> messages, ChatForwarder::Mode mode)
{
    if (messages.isEmpty() || !m_conversation)
        return;
    // One poll stops the whole batch: with three messages of which the second is a poll, none is
    // forwarded and a toast explains it. An active multi-selection is kept so the user can unpick
    // the poll, while a single message added from the hover bar is cleared.
    for (const ChatMessage& message : messages) {
        if (CustomMessageHoverBar::isVoteMessage(message)) {
            if (!m_selection->isActive())
                m_selection->clear();
            showErrorToast(this, PollNotForwardedText);
            return;
        }
    }
    // At most one forward pop-up is kept open; m_forwardPopup is a QPointer and turns null by
    // itself once the old one is deleted.
    if (m_forwardPopup)
        m_forwardPopup->close();
    auto* screen = new ChatForwardScreen(messages, mode, *m_conversation,
        [](const ChatConversation& c, int side) { return new CustomAvatar(c.faceUrl, side, std::nullopt, c.type); });
    auto* popup = new ChatWidePopup(this, ChatTranslation::tr(QStringLiteral("转发")), screen,
        ChatTranslation::tr(QStringLiteral("发送")), 0.5, 0.8);
    m_forwardPopup = popup;
    // Nothing can be sent before a target is chosen. The count in targetsChanged switches the
    // button on at 1 and off again when it returns to 0.
    popup->submitButton()->setEnabled(false);
    connect(screen, &ChatForwardScreen::targetsChanged, popup,
        [popup](int count) { popup->submitButton()->setEnabled(count > 0); });
    QPointer<CustomTIMUIKitChat> self(this);
    // The handler can run without the view, so each use of it goes through self. The forwarding
    // itself belongs to the screen.
    popup->setSubmitHandler([self, screen] {
        // What goes into the conversation shown here shows at once, as a message typed here does.
        auto shownHere = [self](const ChatConversation& target, const ChatMessage& message) {
            if (self && self->m_conversation && self->m_conversation->conversationID == target.conversationID)
                self->m_history->upsert(message);
        };
        // The result arrives later, after selection mode has already been ended below. A failure
        // is reported with the same toast as a failed send.
        QCoro::connect(screen->forward(shownHere), self.data(), [self](const ChatResult<>& result) {
            if (self && !result.ok())
                self->showSendFailure(result.code, result.desc);
        });
        if (self)
            self->m_selection->setActive(false);
    });
    // When the pop-up is cancelled during a multi-selection the mode is still active, so the picks
    // stay. After submitting, the mode is off and they are cleared.
    connect(popup, &QDialog::finished, this, [this] {
        // What the hover bar put into the selection goes with the pop-up.
        if (!m_selection->isActive())
            m_selection->clear();
    });
    popup->open();
}

// Both steps belong in the destructor body: the input is a child widget that ~QWidget deletes
// afterwards, and saveDraft still reads its text.
CustomTIMUIKitChat::~CustomTIMUIKitChat()
{
    ChatKitCore::instance().sdk().removeGroupListener(this);
    saveDraft();
}

// Filters the group listener's calls, which can name other groups. An empty id is refused first,
// as it would otherwise equal an empty groupID in the conversation.
bool CustomTIMUIKitChat::isOpenGroup(const QString& groupID) const
{
    return m_conversation && m_conversation->type == ConversationType::Group && !groupID.isEmpty()
        && m_conversation->groupID == groupID;
}

// Passes the present generation without raising it, so answers already awaited for this
// conversation stay valid.
void CustomTIMUIKitChat::reloadJoinRequests()
{
    if (m_conversation && m_conversation->type == ConversationType::Group)
        refreshJoinRequests(m_generation);
}

void CustomTIMUIKitChat::onMemberEnter(const QString& groupID, const QList<ChatGroupMember>&)
{
    if (!isOpenGroup(groupID))
        return;
    // An accepted request brings its applicant in.
    reloadJoinRequests();
    m_inputArea->reloadMembers();
}

void CustomTIMUIKitChat::onMemberLeave(const QString& groupID, const ChatGroupMember&)
{
    if (isOpenGroup(groupID))
        m_inputArea->reloadMembers();
}

// The applicant and the reason are ignored; the banner's number is counted afresh from the
// service's list instead of being raised by one.
void CustomTIMUIKitChat::onReceiveJoinApplication(const QString& groupID, const ChatGroupMember&, const QString&)
{
    if (isOpenGroup(groupID))
        reloadJoinRequests();
}

void CustomTIMUIKitChat::showSendFailure(int code, const QString& desc) { showFailure(SendFailedText, code, desc); }

// The chat client describes its failures in English; the user reads our own
// words and the description goes to the log for whoever looks into it.
void CustomTIMUIKitChat::showFailure(const QString& text, int code, const QString& desc)
{
    qInfo().noquote() << text + QStringLiteral(": ") + QString::number(code) + QStringLiteral(" ") + desc;
    showErrorToast(this, text);
}

QPlainTextEdit* CustomTIMUIKitChat::input() const { return m_inputArea->field()->editor(); }

// Opening the conversation already shown returns at once, which leaves the typed text, the reply
// and the selection as they are. Otherwise the order matters: saveDraft reads m_conversation,
// m_session and the input's text, so it must run before any of them is replaced.
void CustomTIMUIKitChat::setConversation(const ChatConversation& conversation)
{
    if (m_conversation && m_conversation->conversationID == conversation.conversationID)
        return;
    saveDraft();
    // Example: a request made for the first group carries generation 1. After switching to a
    // second conversation m_generation is 2, so the first answer is discarded instead of setting
    // the second one's banner.
    ++m_generation;
    m_conversation = conversation;
    m_inputArea->setConversation(conversation);
    // A draft the service has not taken yet is newer than the one it holds.
    const ChatConversationModel& conversations = ChatConversationModel::instance();
    // Remembers which sign-in this draft belongs to; saveDraft compares it before storing
    // anything.
    m_session = conversations.session();
    if (conversations.hasUnsavedDraft(conversation.conversationID))
        m_conversation->draftText = conversations.unsavedDraft(conversation.conversationID);
    // The draft put into the input equals m_conversation->draftText, so leaving without typing is
    // recognised in saveDraft as no change.
    m_inputArea->field()->setText(m_conversation->draftText.value_or(QString()));
    // State of the conversation left behind is reset here, so a reply chosen there cannot be
    // attached to a text sent in this one.
    m_replyTo.reset();
    m_replyBar->hide();
    m_pendingRequests = 0;
    m_banner->hide();
    m_selection->setActive(false);
    m_selection->clear();
    m_history->open(conversation);
    if (conversation.type == ConversationType::Group)
        refreshJoinRequests(m_generation);
    // Keys typed next are for this conversation. Later than now: the click that
    // chose it is still being handled and would keep the focus where it landed.
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        // If another conversation was chosen before the timer fired, the generations differ and
        // that conversation's own timer sets the focus.
        if (generation == m_generation)
            m_inputArea->field()->requestFocus();
    });
}

// Stores the input's text as the open conversation's draft. It runs on switching, on signing out,
// on destruction and right after a send, where the emptied input removes the draft.
void CustomTIMUIKitChat::saveDraft()
{
    if (!m_conversation || m_conversation->conversationID.isEmpty())
        return;
    const QString text = m_inputArea->field()->text();
    // Text of nothing but white space counts as no draft, so "  " becomes nullopt, while " hi " is
    // kept with its spaces.
    const std::optional<QString> draft = text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
    ChatConversationModel& conversations = ChatConversationModel::instance();
    // Left open through a sign-out: the draft is not the next account's.
    if (m_session != conversations.session())
        return;
    // Skips the call when nothing changed and nothing is outstanding. If the text is still "abc"
    // but the model reports "abc" as unsaved, it is handed over again.
    if (draft == m_conversation->draftText && !conversations.hasUnsavedDraft(m_conversation->conversationID))
        return;
    // The local copy follows, so the next call compares with what was last handed over.
    m_conversation->draftText = draft;
    // Kept until the service has it: a draft the service could not take is not lost with this view.
    conversations.saveDraft(m_conversation->conversationID, draft);
}

// Fetches the applications and recounts those of the open group. A failed or outdated answer
// leaves the banner and the count untouched. The generation is a parameter because the member may
// have moved on by the time the answer arrives.
QCoro::Task<> CustomTIMUIKitChat::refreshJoinRequests(quint64 generation)
{
    QPointer<CustomTIMUIKitChat> self(this);
    const ChatResult<QList<ChatGroupApplication>> list
        = co_await ChatKitCore::instance().sdk().getGroupApplicationList();
    if (!self || generation != m_generation || !list.ok() || !m_conversation)
        co_return;
    int pending = 0;
    // The list is not limited to this group, so the group id is compared too. An application
    // counts as pending while handleStatus is 0.
    for (const ChatGroupApplication& application : list.data) {
        if (application.groupID == m_conversation->groupID && application.handleStatus == 0)
            ++pending;
    }
    m_pendingRequests = pending;
    // The label renders rich text, so the translated parts are escaped before they are put between
    // the tags. Passing the three values in a single arg call also keeps a "%2" inside one of them
    // from being replaced.
    m_banner->setText(QStringLiteral("%1<span style=\"color:%2\">&nbsp;&nbsp;&nbsp;%3</span>")
                          .arg(ChatTranslation::tr(QStringLiteral("{{option1}} 条入群请求"),
                                   ChatTranslation::Options { { QStringLiteral("option1"), QString::number(pending) } })
                                   .toHtmlEscaped(),
                              m_banner->palette().color(QPalette::Link).name(),
                              ChatTranslation::tr(QStringLiteral("去处理")).toHtmlEscaped()));
    m_banner->setVisible(pending > 0);
}

// A release on the banner is consumed even when no handler is set; events of other kinds go on to
// QWidget.
bool CustomTIMUIKitChat::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_banner && event->type() == QEvent::MouseButtonRelease) {
        if (m_conversation && m_settings.onJoinRequests)
            m_settings.onJoinRequests(m_conversation->groupID);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// White space alone is not sent and stays in the input. Text that passes goes out untrimmed.
void CustomTIMUIKitChat::sendInput()
{
    const QString text = m_inputArea->field()->text();
    if (text.trimmed().isEmpty() || !m_conversation)
        return;
    // The mentions are read before the input is emptied, while they still belong to the text taken
    // above.
    const QStringList atUserList = m_inputArea->field()->atUserList();
    m_inputArea->field()->setText(QString());
    // What was the draft has gone out: the conversation shows the message now, sent or failed.
    saveDraft();
    QString cloudCustomData;
    // The reply travels as JSON under "messageReply" in the message's custom data. It holds a copy
    // of the summary and the sender's name next to the id. toStdString gives UTF-8, which the JSON
    // library requires when dumping.
    if (m_replyTo) {
        nlohmann::ordered_json reply = nlohmann::ordered_json::object();
        reply["messageID"] = m_replyTo->msgID.toStdString();
        reply["messageAbstract"] = ChatMessageSummary::text(*m_replyTo).toStdString();
        const QString sender = !m_replyTo->nickName.isEmpty() ? m_replyTo->nickName : m_replyTo->sender;
        reply["messageSender"] = sender.toStdString();
        reply["messageType"] = m_replyTo->elemType;
        reply["version"] = 1;
        nlohmann::ordered_json data = nlohmann::ordered_json::object();
        data["messageReply"] = reply;
        cloudCustomData = QString::fromStdString(data.dump());
        // The reply is used up by this one message; the next text goes out without it.
        m_replyTo.reset();
        m_replyBar->hide();
    }
    // Mentions are sent as such in groups only. Elsewhere the text goes out as an ordinary
    // message.
    if (atUserList.isEmpty() || m_conversation->type != ConversationType::Group) {
        sendText(text, cloudCustomData);
        return;
    }
    // Copied because the user may switch while the message is being created; it still goes to the
    // conversation it was typed in.
    const ChatConversation conversation = *m_conversation;
    QPointer<CustomTIMUIKitChat> self(this);
    QCoro::connect(ChatKitCore::instance().sdk().createTextAtMessage(text, atUserList), this,
        [self, conversation, cloudCustomData](const ChatResult<ChatCreatedMessage>& created) {
            if (self)
                self->sendCreated(conversation, created, cloudCustomData);
        });
}

// A message without a msgID cannot be answered, since sendInput stores that id as the reference. A
// second call replaces the earlier target.
void CustomTIMUIKitChat::replyTo(const ChatMessage& message)
{
    if (message.msgID.isEmpty())
        return;
    m_replyTo = message;
    const QString sender = !message.nickName.isEmpty() ? message.nickName : message.sender;
    m_replyText->setText(ChatTranslation::tr(QStringLiteral("回复")) + QLatin1Char(' ') + sender + QStringLiteral("：")
        + ChatMessageSummary::text(message));
    m_replyBar->show();
    m_inputArea->field()->requestFocus();
}

// The strings are taken by value so that they live in the coroutine's frame across the wait;
// references could dangle. The result is true once the service has accepted the message, and false
// without a conversation.
QCoro::Task<bool> CustomTIMUIKitChat::sendText(QString text, QString cloudCustomData)
{
    QPointer<CustomTIMUIKitChat> self(this);
    if (!m_conversation)
        co_return false;
    // Fixes the target before the wait, so switching conversations meanwhile does not redirect the
    // text.
    const ChatConversation conversation = *m_conversation;
    const ChatResult<ChatCreatedMessage> created = co_await ChatKitCore::instance().sdk().createTextMessage(text);
    if (!self)
        co_return false;
    co_return co_await sendCreated(conversation, created, cloudCustomData);
}

// Shared last step of sending. A message that could not be created brings a toast, while one that
// was created but refused by the service stays in the history marked as failed.
QCoro::Task<bool> CustomTIMUIKitChat::sendCreated(
    ChatConversation conversation, ChatResult<ChatCreatedMessage> created, QString cloudCustomData)
{
    QPointer<CustomTIMUIKitChat> self(this);
    if (!created.ok()) {
        showSendFailure(created.code, created.desc);
        co_return false;
    }
    // Compares ids and not generations: leaving the conversation and coming back before the answer
    // arrives makes it shown again, and the outcome still reaches the history.
    auto shown = [this, &conversation] {
        return m_conversation && m_conversation->conversationID == conversation.conversationID;
    };
    // The row appears before the service answers. It carries the local id from creation, which the
    // later copies repeat.
    ChatMessage pending = created.data.messageInfo;
    pending.id = created.data.id;
    pending.isSelf = true;
    pending.status = MessageStatus::Sending;
    pending.cloudCustomData = cloudCustomData;
    if (shown())
        m_history->upsert(pending);
    ChatSendOptions options = ChatSendOptions::to(conversation, created.data.id);
    options.cloudCustomData = cloudCustomData;
    // Group members' reading is counted only for messages that ask for it.
    options.needReadReceipt = conversation.type == ConversationType::Group && m_settings.showReadState;
    const ChatResult<ChatMessage> sent = co_await ChatKitCore::instance().sdk().sendMessage(options);
    // self has to be tested first, because shown reads members of the view. With another
    // conversation open the history is left alone, yet the caller still learns whether the send
    // succeeded.
    if (!self || !shown())
        co_return sent.ok();
    if (sent.ok()) {
        ChatMessage done = sent.data;
        // An answer without a local id gets the pending one's, so both copies carry the same id.
        if (done.id.isEmpty())
            done.id = pending.id;
        m_history->upsert(done);
        co_return true;
    }
    pending.status = MessageStatus::Failed;
    m_history->upsert(pending);
    co_return false;
}

// Static and without a QPointer, because it uses nothing of a view. A failure shows only in the
// returned value.
QCoro::Task<bool> CustomTIMUIKitChat::sendDetached(
    ChatConversation conversation, ChatResult<ChatCreatedMessage> created)
{
    if (!created.ok())
        co_return false;
    const ChatSendOptions options = ChatSendOptions::to(conversation, created.data.id);
    const ChatResult<ChatMessage> sent = co_await ChatKitCore::instance().sdk().sendMessage(options);
    co_return sent.ok();
}

// The service's msgID is the key where there is one, otherwise the local id. Failure is shown as a
// toast and the row is not rewritten.
QCoro::Task<> CustomTIMUIKitChat::resend(ChatMessage message)
{
    QPointer<CustomTIMUIKitChat> self(this);
    const QString key = message.msgID.isEmpty() ? message.id : message.msgID;
    const ChatResult<ChatMessage> sent = co_await ChatKitCore::instance().sdk().resendMessage(key);
    if (!self)
        co_return;
    if (sent.ok()) {
        ChatMessage done = sent.data;
        if (done.id.isEmpty())
            done.id = message.id;
        m_history->upsert(done);
    } else {
        showSendFailure(sent.code, sent.desc);
    }
}

// The row changes only after the service agreed to the recall, so a refused one leaves the history
// as it was.
QCoro::Task<> CustomTIMUIKitChat::revoke(QString msgID)
{
    QPointer<CustomTIMUIKitChat> self(this);
    const ChatResult<> result = co_await ChatKitCore::instance().sdk().revokeMessage(msgID);
    if (!self)
        co_return;
    if (!result.ok()) {
        showFailure(RevokeFailedText, result.code, result.desc);
        co_return;
    }
    m_history->onRecvMessageRevoked(msgID);
}

// The ids go to the service in one call and are taken out of the history after it succeeded. On
// failure not one row is removed.
QCoro::Task<> CustomTIMUIKitChat::remove(QStringList msgIDs)
{
    QPointer<CustomTIMUIKitChat> self(this);
    const ChatResult<> result = co_await ChatKitCore::instance().sdk().deleteMessages(msgIDs);
    if (!self)
        co_return;
    if (!result.ok()) {
        showFailure(DeleteFailedText, result.code, result.desc);
        co_return;
    }
    for (const QString& msgID : msgIDs)
        m_history->removeMessage(msgID);
}
