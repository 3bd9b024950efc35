#pragma once

#include "app_export.h"

#include <QObject>
#include <QString>

#include <memory>

namespace kolvane::channels {
class PluginEvents;
}

namespace kolvane::chat {

// Plays one voice message at a time through the host's sound plug-in: a new
// one stops the one playing. Views ask it which message plays, so a row made
// again while its clip plays shows it playing.
class APP_EXPORT ChatVoicePlayer : public QObject {
    Q_OBJECT
public:
    static inline const QString PlayerId = QStringLiteral("chat-voice");

    static ChatVoicePlayer& instance();
    ~ChatVoicePlayer() override;

    // Starts the file for the message; false (and nothing plays) when the
    // plug-in refuses it. Answered later on the event loop.
    void play(const QString& msgID, const QString& path);
    void stop();
    QString playing() const { return m_playing; }
    void resetForTest();

Q_SIGNALS:
    // The message playing changed (empty: none).
    void playingChanged(const QString& msgID);
    void failed(const QString& msgID);

private:
    ChatVoicePlayer();
    void setPlaying(const QString& msgID);
    void listen();

    QString m_playing;
    quint64 m_generation = 0;
    std::unique_ptr<kolvane::channels::PluginEvents> m_events;
};

} // namespace kolvane::chat
