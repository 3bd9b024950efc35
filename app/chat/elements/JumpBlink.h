#pragma once

#include "app_export.h"

#include <QObject>
#include <QTimer>

#include <functional>

// The blink a jump to a message gives the message's view: lit at once, then
// flipped every 300 ms, six times, ending unlit (2.1 s in all). The view only
// says how it looks lit or unlit; a jump that lands while it still blinks is
// taken as already shown.
class APP_EXPORT JumpBlink : public QObject {
    Q_OBJECT
public:
    // `show` redraws the view; `clearJump` tells the row the jump was shown,
    // `clearDelayMs` after the blink starts (at once for 0).
    JumpBlink(std::function<void(bool lit)> show, std::function<void()> clearJump, int clearDelayMs, QObject* parent);

    bool isRunning() const { return m_running; }
    bool isLit() const { return m_lit; }
    // The row's jump flag, as it is handed to the view: a blink starts after
    // this frame, once the row has finished building.
    void setShowJump(bool isShowJump);

private:
    void start();
    void flip();

    std::function<void(bool)> m_show;
    std::function<void()> m_clearJump;
    int m_clearDelayMs;
    QTimer m_timer;
    bool m_running = false;
    bool m_lit = false;
    int m_counter = 0;
};
