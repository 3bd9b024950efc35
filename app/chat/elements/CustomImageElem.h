#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>

// A picture message: its thumbnail at most 200 px on a side (the user's own
// file while it is there, else the smallest size the service offers, fetched
// over https through the shared picture cache); a click opens the original in
// the full-window viewer.
class APP_EXPORT CustomImageElem : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxSide = 200;

    CustomImageElem(const kolvane::chat::ChatMessage& message, bool isSelf, QWidget* parent = nullptr);

    QImage thumbnail() const { return m_thumbnail; }
    // The address of the size shown as thumbnail, and of the original.
    static QString thumbnailUrl(const kolvane::chat::ChatImageElem& image);
    static QString originalUrl(const kolvane::chat::ChatImageElem& image);
    void openViewer();

Q_SIGNALS:
    void thumbnailReady();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCoro::Task<> loadOwnFile(QString path);

    kolvane::chat::ChatMessage m_message;
    bool m_isSelf;
    QImage m_thumbnail;
};
