/*
 * Shows a voice message and drives the shared player for it. A press goes to toggle(), which
 * either stops the clip or first obtains a local file and then hands it to ChatVoicePlayer. The
 * view keeps no playing flag: it asks the player, whose playingChanged signal refreshes the icon.
 * What ties them together is key(), so playing, comparing and failure reports must use the same
 * one.
 */
#include "chat/elements/CustomSoundElem.h"

#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatMediaFiles.h"
#include "platform/chat/kit/ChatMessageUpdates.h"
#include "platform/chat/kit/ChatVoicePlayer.h"
#include "platform/views/ResourceIcons.h"
#include "widgets/CustomSnackbar.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

using namespace kolvane::chat;

namespace {
// A message that has no msgID goes by its id.
QString key(const ChatMessage& message) { return message.msgID.isEmpty() ? message.id : message.msgID; }
} // namespace

CustomSoundElem::CustomSoundElem(const ChatMessage& message, bool isSelf, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_isSelf(isSelf)
{
    setObjectName(QStringLiteral("soundElem"));
    setProperty("kind", QStringLiteral("card"));
    // A QWidget subclass needs this attribute to draw a background from a style sheet.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(10, 6, 12, 6);
    line->setSpacing(8);
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("soundPlay"));
    m_button->setAutoRaise(true);
    m_button->setFixedSize(28, 28);
    m_length = new QLabel(this);
    m_length->setObjectName(QStringLiteral("soundLength"));
    m_length->setTextFormat(Qt::PlainText);
    // A missing clip or a negative duration counts as 0. The value also sets the width below: 0 s
    // gives 90 px, 30 s gives 150, and 60 s or more gives 210.
    const int seconds = message.soundElem ? std::max(0, message.soundElem->duration) : 0;
    m_length->setText(QString::number(seconds) + QStringLiteral("\""));
    if (isSelf) {
        line->addStretch(1);
        line->addWidget(m_length);
        line->addWidget(m_button);
    } else {
        line->addWidget(m_button);
        line->addWidget(m_length);
        line->addStretch(1);
    }
    // Longer clips make a wider bubble, up to 60 s.
    setFixedWidth(90 + std::min(seconds, 60) * 2);
    connect(m_button, &QToolButton::clicked, this, &CustomSoundElem::toggle);
    connect(&ChatVoicePlayer::instance(), &ChatVoicePlayer::playingChanged, this, &CustomSoundElem::showState);
    // The player is shared, so this view hears of other clips' failures too and must compare the
    // key.
    connect(&ChatVoicePlayer::instance(), &ChatVoicePlayer::failed, this, [this](const QString& msgID) {
        if (msgID == key(m_message))
            showErrorToast(this, FailedText);
    });
    showState();
}

bool CustomSoundElem::isPlaying() const
{
    // Without the first test a message with an empty key would match an empty playing() value.
    return !key(m_message).isEmpty() && ChatVoicePlayer::instance().playing() == key(m_message);
}

void CustomSoundElem::showState()
{
    ResourceIcons::setIcon(m_button, isPlaying() ? ResourceIcons::Name::Stop : ResourceIcons::Name::Play);
    m_button->setIconSize(QSize(16, 16));
}

void CustomSoundElem::toggle()
{
    if (isPlaying()) {
        ChatVoicePlayer::instance().stop();
        return;
    }
    if (!m_message.soundElem)
        return;
    // Numbers the requests, so that of two presses made while the file is still being fetched only
    // the second plays: the first finds m_generation at 2 instead of 1 and returns.
    const quint64 generation = ++m_generation;
    QPointer<CustomSoundElem> self(this);
    const ChatSoundElem sound = *m_message.soundElem;
    const QString msgID = key(m_message);
    // Only an own message offers its path; for a peer's clip the path stays empty and the url has
    // to serve.
    const QString ownPath = m_isSelf ? sound.path : QString();
    QCoro::connect(ChatMediaFiles::localFile(ownPath, sound.url, msgID + QStringLiteral(".voice")), this,
        [self, generation, msgID](const std::optional<QString>& path) {
            if (!self || generation != self->m_generation)
                return;
            if (!path) {
                showErrorToast(self, FailedText);
                return;
            }
            self->markPlayed();
            ChatVoicePlayer::instance().play(msgID, *path);
        });
}

void CustomSoundElem::markPlayed()
{
    // Own clips, clips without a msgID and clips already marked are left alone, so replaying does
    // not store the mark again.
    if (m_isSelf || m_message.msgID.isEmpty() || m_message.localCustomInt.value_or(0) == 1)
        return;
    ChatMessage played = m_message;
    played.localCustomInt = 1;
    m_message = played;
    // The updates object is the receiver, not this view, so the change is still published if the
    // row disappears meanwhile. It is published only once the mark has been stored.
    QCoro::connect(ChatKitCore::instance().sdk().setLocalCustomInt(played.msgID, 1), &ChatMessageUpdates::instance(),
        [played](const ChatResult<>& kept) {
            if (kept.ok())
                ChatMessageUpdates::instance().publish(played);
        });
}
