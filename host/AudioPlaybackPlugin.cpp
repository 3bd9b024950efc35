/*
 * Turns play and stop calls into QMediaPlayer objects, one per id, and sends their signals back as
 * events carrying that id. A player is made at the first play of an id and reused by later ones.
 * It leaves the table on stop, at the end of the sound or on an error, so the next play under that
 * id builds a fresh one.
 */
#include "AudioPlaybackPlugin.h"

#include "MediaFiles.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>

AudioPlaybackPlugin::AudioPlaybackPlugin(QObject* parent)
    : HostPlugin(kolvane::channels::plugin::AudioPlayback, parent)
{
    addSyncMethod(QStringLiteral("play"), [this](const QVariantList& a) {
        if (a.size() < 2)
            return missingArguments(QStringLiteral("play"), 2);
        const QString id = a.value(0).toString();
        const QString path = a.value(1).toString();
        if (id.isEmpty())
            return ChannelReply::failure(QStringLiteral("play: no player id"));
        if (!MediaFiles::isPlayableFile(path))
            return ChannelReply::failure(QStringLiteral("play: not a local file"));
        QMediaPlayer* player = playerFor(id);
        player->stop();
        player->setSource(MediaFiles::urlOf(path));
        // The reply says only that the start was asked for; a file that cannot be decoded is
        // reported through onError.
        player->play();
        return ChannelReply::success(true);
    });
    addSyncMethod(QStringLiteral("stop"), [this](const QVariantList& a) {
        release(a.value(0).toString());
        return ChannelReply::success(true);
    });
}

AudioPlaybackPlugin::~AudioPlaybackPlugin()
{
    // The players are children of this object, so QObject's destructor deletes them afterwards;
    // here they are only silenced.
    for (QMediaPlayer* player : std::as_const(m_players))
        player->stop();
}

QMediaPlayer* AudioPlaybackPlugin::playerFor(const QString& id)
{
    if (QMediaPlayer* have = m_players.value(id))
        return have;
    auto* player = new QMediaPlayer(this);
    // Without an output GStreamer leaves the sound unlinked and stops at once.
    player->setAudioOutput(new QAudioOutput(player));
    connect(player, &QMediaPlayer::durationChanged, this, [this, id](qint64 ms) {
        if (ms > 0)
            emitEvent(QStringLiteral("onDuration"), { id, ms });
    });
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this, id](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia) {
            emitEvent(QStringLiteral("onComplete"), { id });
            release(id);
        } else if (status == QMediaPlayer::InvalidMedia) {
            emitEvent(QStringLiteral("onError"), { id, QStringLiteral("the file cannot be played") });
            release(id);
        }
    });
    connect(player, &QMediaPlayer::errorOccurred, this, [this, id](QMediaPlayer::Error error, const QString& message) {
        if (error == QMediaPlayer::NoError)
            return;
        emitEvent(QStringLiteral("onError"), { id, message });
        release(id);
    });
    m_players.insert(id, player);
    return player;
}

void AudioPlaybackPlugin::release(const QString& id)
{
    QMediaPlayer* player = m_players.take(id);
    if (!player)
        return;
    // Cut off before stopping, so that neither what stop() signals nor a second error for the same
    // failure reaches the library as another event.
    player->disconnect(this);
    player->stop();
    // It may be the sender of the signal being handled.
    player->deleteLater();
}
