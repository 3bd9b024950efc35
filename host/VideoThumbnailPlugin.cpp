/*
 * Plays a file muted until its first usable frame arrives and answers with that picture. Each
 * request gets its own ThumbnailJob, which owns the player and sink and listens for a frame, an
 * error, the end of the file and a timer. Whichever comes first goes through finish(), which sends
 * the reply and schedules the job's deletion. Jobs share nothing, so several can run at once.
 */
#include "VideoThumbnailPlugin.h"

#include "MediaFiles.h"

#include <QAudioOutput>
#include <QImage>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

namespace {
// One decode: answers once (first frame, error or time-out), then goes.
class ThumbnailJob : public QObject {
public:
    // Connects the signals and starts the timer before setting the source, so an early failure is
    // not missed.
    ThumbnailJob(
        const QString& path, int maxWidth, int timeoutMs, kolvane::channels::ReplyHandler reply, QObject* parent)
        : QObject(parent)
        , m_maxWidth(maxWidth)
        , m_reply(std::move(reply))
    {
        m_player = new QMediaPlayer(this);
        auto* sound = new QAudioOutput(m_player);
        sound->setMuted(true);
        m_player->setAudioOutput(sound);
        m_sink = new QVideoSink(this);
        m_player->setVideoSink(m_sink);
        connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            if (!frame.isValid())
                return;
            QImage image = frame.toImage();
            if (image.isNull())
                return;
            // Shrinks but never enlarges, keeping the proportions: with a limit of 320, a
            // 1920x1080 frame becomes 320x180, while a 200 pixel wide one is left alone.
            if (m_maxWidth > 0 && image.width() > m_maxWidth)
                image = image.scaledToWidth(m_maxWidth, Qt::SmoothTransformation);
            finish(kolvane::channels::ChannelReply::success(image));
        });
        connect(
            m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& message) {
                if (error != QMediaPlayer::NoError)
                    finish(kolvane::channels::ChannelReply::failure(QStringLiteral("thumbnailData: ") + message));
            });
        // Reaching the end here means no frame was usable, since the first one would have finished
        // the job.
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia)
                finish(kolvane::channels::ChannelReply::failure(QStringLiteral("thumbnailData: not a video")));
            else if (status == QMediaPlayer::EndOfMedia)
                finish(kolvane::channels::ChannelReply::failure(QStringLiteral("thumbnailData: no picture in it")));
        });
        // With the job as context, the timer is dropped if the job is deleted first.
        QTimer::singleShot(timeoutMs, this,
            [this] { finish(kolvane::channels::ChannelReply::failure(QStringLiteral("thumbnailData: timed out"))); });
        m_player->setSource(MediaFiles::urlOf(path));
        m_player->play();
    }

private:
    // Common exit for all outcomes. The empty handler marks a job that has answered, so a bad file
    // that raises both an error and InvalidMedia gets one reply.
    void finish(const kolvane::channels::ChannelReply& answer)
    {
        if (!m_reply)
            return;
        const auto reply = std::move(m_reply);
        // Set explicitly, as a moved-from handler is not guaranteed to be empty. It is done before
        // replying, so a nested call to finish() returns at once.
        m_reply = nullptr;
        // Disconnected before stop(), which can itself raise status changes.
        m_sink->disconnect(this);
        m_player->disconnect(this);
        m_player->stop();
        reply(answer);
        // Signals of the player may still be on their way out.
        deleteLater();
    }

    int m_maxWidth = 0;
    kolvane::channels::ReplyHandler m_reply;
    QMediaPlayer* m_player = nullptr;
    QVideoSink* m_sink = nullptr;
};
} // namespace

VideoThumbnailPlugin::VideoThumbnailPlugin(QObject* parent)
    : HostPlugin(kolvane::channels::plugin::VideoThumbnail, parent)
{
    // Takes the reply handler instead of returning a reply, because the picture arrives after this
    // call has returned.
    addMethod(QStringLiteral("thumbnailData"), [this](const QVariantList& a, ReplyHandler reply) {
        const QString path = a.value(0).toString();
        if (!MediaFiles::isPlayableFile(path)) {
            reply(ChannelReply::failure(QStringLiteral("thumbnailData: not a local file")));
            return;
        }
        // The job is a child of the plug-in and otherwise deletes itself. A negative width counts
        // as 0, meaning no scaling. The time-out is read now, so changing it affects later
        // requests only.
        new ThumbnailJob(path, std::max(0, a.value(1).toInt()), m_timeoutMs, std::move(reply), this);
    });
}
