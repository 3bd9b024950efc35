#pragma once

#include "app_export.h"
#include "platform/chat/ChatUserStatus.h"

#include <QWidget>

class BlinkingImageIcon;

// A square head picture with rounded corners and an optional online-status dot.
// An empty face address shows the default head at once; any other is fetched through
// the face picture cache (placeholder meanwhile, the default head on any failure).
class APP_EXPORT CustomAvatar : public QWidget {
    Q_OBJECT
public:
    CustomAvatar(const QString& faceUrl, int side, std::optional<kolvane::chat::ChatUserStatus> status = {},
        int type = 1, QWidget* parent = nullptr);

    bool showsPlaceholder() const;
    bool showsDefaultHead() const { return m_default; }
    // No dot for an absent status or type 0; online colour for 1, offline for others.
    bool hasStatusDot() const;
    QColor statusDotColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setPicture(const QPixmap& pixmap, bool isDefault);

    int m_side;
    int m_type;
    std::optional<kolvane::chat::ChatUserStatus> m_status;
    QPixmap m_picture;
    bool m_default = false;
    BlinkingImageIcon* m_placeholder = nullptr;
};
