#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>

// A video message: its first picture (the sender's snapshot, else the first
// frame of the clip, fetched once over https and read by the host's thumbnail
// plug-in) with a play mark and the length; a click plays it in the client.
class APP_EXPORT CustomVideoElem : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxSide = 200;
    static inline const QString FailedText = QStringLiteral("视频加载失败");

    CustomVideoElem(const kolvane::chat::ChatMessage& message, bool isSelf, QWidget* parent = nullptr);

    QImage thumbnail() const { return m_thumbnail; }
    bool thumbnailFailed() const { return m_failed; }
    // Fetches the clip when needed and opens the player over the window.
    void openPlayer();

Q_SIGNALS:
    void thumbnailReady();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCoro::Task<> loadThumbnail();

    kolvane::chat::ChatMessage m_message;
    bool m_isSelf;
    QImage m_thumbnail;
    bool m_failed = false;
};
