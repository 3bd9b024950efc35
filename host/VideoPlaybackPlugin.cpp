/*
 * Runs any number of players side by side, each known to the library by a number. Calls look the
 * player up in m_players; what the player does comes back as events carrying the same number.
 * Frames take a detour: the sink stores them in m_pendingFrames, and one zero timer sends what has
 * gathered for all players. Disposing removes a player from both tables, so a flush already
 * scheduled skips it.
 */
#include "VideoPlaybackPlugin.h"

#include "MediaFiles.h"

#include <QAudioOutput>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

VideoPlaybackPlugin::VideoPlaybackPlugin(QObject* parent)
    : HostPlugin(kolvane::channels::plugin::VideoPlayback, parent)
{
    addSyncMethod(QStringLiteral("create"), [this](const QVariantList& a) {
        const QString path = a.value(0).toString();
        if (!MediaFiles::isPlayableFile(path))
            return ChannelReply::failure(QStringLiteral("create: not a local file"));
        return ChannelReply::success(create(path));
    });
    // Registers a call whose first argument is a player id. The lookup happens once here, so the
    // actions below can rely on a non-null player.
    const auto withPlayer = [this](const QString& name, std::function<void(QMediaPlayer*, const QVariantList&)> act) {
        addSyncMethod(name, [this, name, act](const QVariantList& a) {
            // A missing or non-numeric id becomes 0, which matches no player because ids start at
            // 1.
            QMediaPlayer* player = m_players.value(a.value(0).toInt());
            if (!player)
                return ChannelReply::failure(name + QStringLiteral(": no such player"));
            act(player, a);
            return ChannelReply::success(true);
        });
    };
    withPlayer(QStringLiteral("play"), [](QMediaPlayer* p, const QVariantList&) {
        // Played to its end, it starts again from the beginning.
        if (p->mediaStatus() == QMediaPlayer::EndOfMedia)
            p->setPosition(0);
        p->play();
    });
    withPlayer(QStringLiteral("pause"), [](QMediaPlayer* p, const QVariantList&) { p->pause(); });
    // A negative position is raised to the start: -500 becomes 0.
    withPlayer(QStringLiteral("seekTo"),
        [](QMediaPlayer* p, const QVariantList& a) { p->setPosition(std::max<qint64>(0, a.value(1).toLongLong())); });
    // Does not go through withPlayer, so disposing an unknown or already disposed id still answers
    // true.
    addSyncMethod(QStringLiteral("dispose"), [this](const QVariantList& a) {
        dispose(a.value(0).toInt());
        return ChannelReply::success(true);
    });
}

VideoPlaybackPlugin::~VideoPlaybackPlugin()
{
    // Stops playback while this object is still whole; the players are its children and are
    // deleted by QObject afterwards.
    for (QMediaPlayer* player : std::as_const(m_players))
        player->stop();
}

int VideoPlaybackPlugin::create(const QString& path)
{
    const int id = m_nextId++;
    auto* player = new QMediaPlayer(this);
    player->setAudioOutput(new QAudioOutput(player));
    auto* sink = new QVideoSink(player);
    player->setVideoSink(sink);
    connect(sink, &QVideoSink::videoFrameChanged, this, [this, id](const QVideoFrame& frame) {
        if (!frame.isValid())
            return;
        // Replaces a frame of the same player that has not been sent yet. If three arrive before
        // the flush, the third is sent.
        m_pendingFrames.insert(id, frame.toImage());
        if (!m_flushScheduled) {
            m_flushScheduled = true;
            QTimer::singleShot(0, this, &VideoPlaybackPlugin::flushFrames);
        }
    });
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this, id, player](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia) {
            // Without a resolution in the metadata the size is invalid, and width and height are
            // reported as -1.
            const QSize size = player->metaData().value(QMediaMetaData::Resolution).toSize();
            emitEvent(QStringLiteral("onInitialized"), { id, size.width(), size.height(), player->duration() });
        } else if (status == QMediaPlayer::EndOfMedia) {
            emitEvent(QStringLiteral("onCompleted"), { id });
        } else if (status == QMediaPlayer::InvalidMedia) {
            emitEvent(QStringLiteral("onError"), { id, QStringLiteral("the file cannot be played") });
        }
    });
    connect(player, &QMediaPlayer::errorOccurred, this, [this, id](QMediaPlayer::Error error, const QString& message) {
        if (error != QMediaPlayer::NoError)
            emitEvent(QStringLiteral("onError"), { id, message });
    });
    // Entered before the source is set, so the player can already be found when loading begins to
    // raise signals.
    m_players.insert(id, player);
    player->setSource(MediaFiles::urlOf(path));
    return id;
}

void VideoPlaybackPlugin::flushFrames()
{
    // Reset before sending, so a frame that arrives during the loop schedules its own flush.
    m_flushScheduled = false;
    // The batch is moved out first: a receiver that disposes a player or lets new frames in then
    // cannot change the table being walked.
    const QHash<int, QImage> frames = std::exchange(m_pendingFrames, {});
    for (auto it = frames.cbegin(); it != frames.cend(); ++it) {
        // Checked for each frame, as handling an earlier event may have disposed this player.
        if (m_players.contains(it.key()))
            emitEvent(QStringLiteral("onFrame"), { it.key(), it.value() });
    }
}

void VideoPlaybackPlugin::dispose(int id)
{
    QMediaPlayer* player = m_players.take(id);
    m_pendingFrames.remove(id);
    if (!player)
        return;
    // Cut off before stop(), so that stopping sends no more events for this id. The sink is a
    // sender of its own and needs its own disconnect.
    player->disconnect(this);
    if (QVideoSink* sink = player->videoSink())
        sink->disconnect(this);
    player->stop();
    // Deferred because the call may come from inside one of the player's own signals.
    player->deleteLater();
}
