#pragma once

#include "HostPlugin.h"

#include <QHash>
#include <QImage>
#include <QSet>

class QMediaPlayer;

// Plays video files of this machine with Qt Multimedia (GStreamer); the
// pictures go to the library as QImages on the event channel, the newest only
// when it falls behind. Only an existing local file is played.
//   create(path) -> id   loads the file, paused at its start
//   play(id), pause(id), seekTo(id, ms), dispose(id)
// Events on "<channel>/events": onInitialized(id, width, height, durationMs),
// onFrame(id, image), onCompleted(id), onError(id, message).
class VideoPlaybackPlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit VideoPlaybackPlugin(QObject* parent = nullptr);
    ~VideoPlaybackPlugin() override;

    int playerCount() const { return static_cast<int>(m_players.size()); }

private:
    int create(const QString& path);
    void dispose(int id);
    void flushFrames();

    int m_nextId = 1;
    QHash<int, QMediaPlayer*> m_players;
    QHash<int, QImage> m_pendingFrames;
    bool m_flushScheduled = false;
};
