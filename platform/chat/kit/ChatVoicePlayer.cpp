/*
 * Starts and stops voice clips through asynchronous plug-in calls and remembers which message
 * counts as playing. play() subscribes to the plug-in's events first, marks the message, then
 * sends the call; a refusal or a later event clears the mark. A generation number, raised by
 * play() and stop(), tells a late reply from a current one.
 */
#include "platform/chat/kit/ChatVoicePlayer.h"

#include "platform/channels/PluginChannel.h"
#include "platform/channels/PluginEvents.h"

#include <QPointer>

using namespace kolvane::channels;

namespace kolvane::chat {

ChatVoicePlayer& ChatVoicePlayer::instance()
{
    static ChatVoicePlayer player;
    return player;
}

ChatVoicePlayer::ChatVoicePlayer() = default;
ChatVoicePlayer::~ChatVoicePlayer() = default;

void ChatVoicePlayer::listen()
{
    if (m_events)
        return;
    m_events
        = std::make_unique<PluginEvents>(plugin::AudioPlayback, [this](const QString& event, const QVariantList& a) {
              // The first argument names the player, so events of other players are passed over.
              if (a.value(0).toString() != PlayerId)
                  return;
              if (event == QLatin1String("onComplete")) {
                  setPlaying(QString());
              } else if (event == QLatin1String("onError")) {
                  // Kept for the signal, because setPlaying() clears m_playing. After a stop it is
                  // empty and no failure is reported.
                  const QString was = m_playing;
                  setPlaying(QString());
                  if (!was.isEmpty())
                      emit failed(was);
              }
          });
}

void ChatVoicePlayer::play(const QString& msgID, const QString& path)
{
    listen();
    const quint64 generation = ++m_generation;
    setPlaying(msgID);
    QVariantList arguments;
    arguments << PlayerId << path;
    QPointer<ChatVoicePlayer> self(this);
    PluginChannel(plugin::AudioPlayback)
        .invoke(QStringLiteral("play"), arguments, [self, generation, msgID](const ChannelReply& reply) {
            // A refusal that arrives after a newer play() or stop() must not clear the state those
            // calls set.
            if (!self || reply.ok || generation != self->m_generation)
                return;
            self->setPlaying(QString());
            emit self->failed(msgID);
        });
}

void ChatVoicePlayer::stop()
{
    // Raised before the early return, so a reply still on its way is ignored in either case.
    ++m_generation;
    if (m_playing.isEmpty())
        return;
    QVariantList arguments;
    arguments << PlayerId;
    PluginChannel(plugin::AudioPlayback).invoke(QStringLiteral("stop"), arguments, [](const ChannelReply&) {});
    setPlaying(QString());
}

void ChatVoicePlayer::setPlaying(const QString& msgID)
{
    if (m_playing == msgID)
        return;
    m_playing = msgID;
    emit playingChanged(msgID);
}

void ChatVoicePlayer::resetForTest()
{
    ++m_generation;
    m_playing.clear();
    m_events.reset();
}

} // namespace kolvane::chat
