#pragma once

#include "app_export.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QToolButton;
namespace kolvane::channels {
class PluginEvents;
}

// Plays a video file over the whole window, on black, through the host's
// video plug-in: starts at once; a play/pause button, a close mark and
// Escape. It is a child of the window, so it closes with it; the plug-in's
// player goes with it.
class APP_EXPORT CustomVideoPlayer : public QWidget {
    Q_OBJECT
public:
    static inline const QString FailedText = QStringLiteral("视频播放失败");

    CustomVideoPlayer(QWidget* context, const QString& path);
    ~CustomVideoPlayer() override;

    int playerId() const { return m_id; }
    bool isPlaying() const { return m_playing; }
    QImage frame() const { return m_frame; }
    QToolButton* playButton() const { return m_play; }
    QToolButton* closeButton() const { return m_close; }
    void togglePlay();

Q_SIGNALS:
    void frameShown();
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void call(const QString& method);
    void setPlaying(bool playing);
    void place();

    int m_id = 0;
    bool m_playing = false;
    QImage m_frame;
    QToolButton* m_play = nullptr;
    QToolButton* m_close = nullptr;
    std::unique_ptr<kolvane::channels::PluginEvents> m_events;
};
