/*
 * Shows a widget as a modal dialog and lets a coroutine wait for its result: open() puts the
 * content under a ModalBarrier and suspends, and finish(), called with the same content, passes
 * that barrier the outcome number.
 */
#pragma once

// Stand-in until DialogManager::open lands on main; same calls.
#include "widgets/overlay/DialogOutcome.h"
#include "widgets/overlay/ModalBarrier.h"
#include "widgets/overlay/OverlayHost.h"

#include <QCoroSignal>
#include <QCoroTask>

#include <optional>

namespace calendarDialogs {
enum class Closing { ByOutsideClick, ByContentOnly };

inline QCoro::Task<std::optional<int>> open(
    QWidget* context, QWidget* content, Closing closing = Closing::ByOutsideClick)
{
    QWidget* host = OverlayHost::forContext(context);
    if (!host) {
        content->deleteLater();
        co_return std::nullopt;
    }
    DialogOutcome outcome;
    new ModalBarrier(host, content, closing == Closing::ByOutsideClick, &outcome);
    const int result = co_await qCoro(&outcome, &DialogOutcome::delivered);
    if (result == DialogOutcome::Nothing)
        co_return std::nullopt;
    co_return result;
}

inline void finish(QWidget* content, int outcome)
{
    // Begins above the content and stops at the nearest barrier; null content, or no barrier above
    // it, does nothing.
    for (QWidget* w = content ? content->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* barrier = qobject_cast<ModalBarrier*>(w)) {
            barrier->finish(outcome);
            return;
        }
}
} // namespace calendarDialogs
