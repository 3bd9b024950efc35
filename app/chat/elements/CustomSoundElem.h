#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"

#include <QWidget>

class QLabel;
class QToolButton;

// A voice message: a play/stop button and the length in seconds, wider for
// longer clips. Playing fetches the clip once (https) and plays it through the
// host's sound plug-in, one clip at a time. A peer's clip played for the first
// time is marked played on this device, which clears its red dot.
class APP_EXPORT CustomSoundElem : public QWidget {
    Q_OBJECT
public:
    static inline const QString FailedText = QStringLiteral("语音播放失败");

    CustomSoundElem(const kolvane::chat::ChatMessage& message, bool isSelf, QWidget* parent = nullptr);

    bool isPlaying() const;
    QToolButton* playButton() const { return m_button; }
    // Starts the clip, or stops it when it plays.
    void toggle();

private:
    void showState();
    void markPlayed();

    kolvane::chat::ChatMessage m_message;
    bool m_isSelf;
    QToolButton* m_button = nullptr;
    QLabel* m_length = nullptr;
    quint64 m_generation = 0;
};
