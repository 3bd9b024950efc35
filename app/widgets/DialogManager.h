#pragma once

// How to style a page and open a dialog
// -------------------------------------
// Styling: see main/AppTheme.h — no colours in a widget's style sheet; give
// widgets a "kind" ("primary", "secondary", "danger", "link", "card",
// "title", "weak", "tag", "toolbar") and take painted colours from palette().
//
// A dialog is any widget laid over the window by DialogManager::open:
//
//     auto* content = new QWidget;                 // no parent: open() adopts it
//     content->setProperty("kind", "card");        // the dialog surface
//     content->setAttribute(Qt::WA_StyledBackground);
//     ... labels, fields, buttons ...
//     connect(ok, &QPushButton::clicked, content, [content] { DialogManager::finish(content, 1); });
//     connect(no, &QPushButton::clicked, content, [content] { DialogManager::finish(content, 0); });
//     const std::optional<int> outcome = co_await DialogManager::open(this, content);
//     // nothing: closed beside it, by Escape, or its window went away
//
// A content holding unsaved work keeps Escape and a click beside it from
// closing it unasked: it ignores the QCloseEvent it is sent first, asks, and
// dismisses itself when the user lets the work go.
//
// open() dims the window, centres the content, keeps the mouse AND the
// keyboard inside it (Tab cycles within; no key reaches the page below),
// stays above any page the router opens meanwhile, and deletes the content
// when it closes. Nothing runs a nested event loop: the outcome arrives when
// the awaiting routine resumes. Inside a coroutine, keep a QPointer to `this`
// across the co_await: the page may be gone when the answer comes.

#include "app_export.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

class APP_EXPORT DialogManager {
public:
    enum class Closing {
        // A click beside the content or Escape closes it with nothing.
        ByOutsideClick,
        // Only the content itself closes it (its buttons).
        ByContentOnly,
    };

    // The one routine behind every dialog: lays the barrier over the window of
    // `context`, shows `content` in it and yields the outcome the content gave
    // to finish(), or nothing. Without a window to show it in, the content is
    // deleted and the outcome is nothing.
    static QCoro::Task<std::optional<int>> open(
        QWidget* context, QWidget* content, Closing closing = Closing::ByOutsideClick);
    // Closes the dialog that shows `content` with the outcome (not negative).
    static void finish(QWidget* content, int outcome);
    // Closes it with nothing.
    static void dismiss(QWidget* content);

    // "取消" gives false, "确认" true; a click beside a dialog that is not
    // forced closes it with nothing. A forced one has "确认" alone.
    static QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, QString text, bool isForced = false);
    // The slider puzzle "请完成验证": true when solved, false when failed,
    // nothing when a click beside it closed it.
    static QCoro::Task<std::optional<bool>> showCaptchaDialog(QWidget* context);
    // Completes when a click beside the alert has closed it.
    static QCoro::Task<> showSimpleAlert(QWidget* context, QString text);
};
