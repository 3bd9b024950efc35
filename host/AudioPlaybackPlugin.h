#pragma once

#include "HostPlugin.h"

#include <QHash>

class QMediaPlayer;

// Plays sound files of this machine with Qt Multimedia (GStreamer), one player
// per id the library chooses. Only an existing local file is played: anything
// from the network is fetched by the library first, under its own rules.
//   play(id, path)   starts the file from its beginning (a player already
//                    playing under that id changes to it)
//   stop(id)         stops and forgets the player
// Events on "<channel>/events": onDuration(id, ms), onComplete(id),
// onError(id, message).
class AudioPlaybackPlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit AudioPlaybackPlugin(QObject* parent = nullptr);
    ~AudioPlaybackPlugin() override;

    int playerCount() const { return static_cast<int>(m_players.size()); }

private:
    QMediaPlayer* playerFor(const QString& id);
    void release(const QString& id);

    QHash<QString, QMediaPlayer*> m_players;
};
