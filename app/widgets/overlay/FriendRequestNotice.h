#pragma once

#include "app_export.h"

#include <QWidget>

// The floating notice at the top of the window that tells of new friend
// requests: it fades in for a second, stays 1.5 s and fades out for a second.
class APP_EXPORT FriendRequestNotice : public QWidget {
    Q_OBJECT
public:
    static constexpr int AnimationMs = 1000;
    static constexpr int DisplayMs = 1500;

    explicit FriendRequestNotice(QWidget* host);

    bool isLeaving() const { return m_leaving; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void leave();
    void place();

    bool m_leaving = false;
};
