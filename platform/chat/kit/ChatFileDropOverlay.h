#pragma once

#include "app_export.h"

#include <QWidget>

namespace kolvane::chat {

// Shown over the chat view while files are dragged over the window: a large file
// icon above "发送给…" in a dotted frame on the theme's wide background.
class APP_EXPORT ChatFileDropOverlay : public QWidget {
    Q_OBJECT
public:
    explicit ChatFileDropOverlay(QWidget* parent = nullptr);

    void setTarget(const QString& showName, bool isGroup);
    QString text() const { return m_text; }
    // "发送给" + the show name, else "群聊" for a group and "会话" otherwise.
    static QString textFor(const QString& showName, bool isGroup);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace kolvane::chat
