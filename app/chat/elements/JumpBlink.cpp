/*
 * Runs a blink on one repeating timer and reports the jump as shown through clearJump, either
 * after the given delay or at once if a blink is already running.
 */
#include "chat/elements/JumpBlink.h"

JumpBlink::JumpBlink(
    std::function<void(bool lit)> show, std::function<void()> clearJump, int clearDelayMs, QObject* parent)
    : QObject(parent)
    , m_show(std::move(show))
    , m_clearJump(std::move(clearJump))
    , m_clearDelayMs(clearDelayMs)
{
    m_timer.setInterval(300);
    connect(&m_timer, &QTimer::timeout, this, &JumpBlink::flip);
}

void JumpBlink::setShowJump(bool isShowJump)
{
    if (!isShowJump)
        return;
    if (m_running) {
        if (m_clearJump)
            m_clearJump();
        return;
    }
    QTimer::singleShot(0, this, &JumpBlink::start);
}

void JumpBlink::start()
{
    // Two jumps in the same frame queue two starts; the second one ends here.
    if (m_running)
        return;
    m_running = true;
    m_counter = 6;
    m_lit = true;
    m_show(true);
    m_timer.start();
    if (m_clearDelayMs <= 0) {
        if (m_clearJump)
            m_clearJump();
        return;
    }
    QTimer::singleShot(m_clearDelayMs, this, [this] {
        if (m_clearJump)
            m_clearJump();
    });
}

void JumpBlink::flip()
{
    // The counter runs from 6 to 0: even values are unlit and odd ones lit, so the last tick, at
    // 2.1 s, leaves the view unlit.
    m_lit = m_counter % 2 != 0;
    m_show(m_lit);
    if (m_counter == 0) {
        m_running = false;
        m_timer.stop();
    }
    --m_counter;
}
