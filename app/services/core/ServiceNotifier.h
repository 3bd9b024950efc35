#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;
class ServiceProgress;

// How services tell the user what happened. A service sits below the views
// and cannot reach toasts, dialogs or the router; it says what happened here,
// and the display the root view's side installs when the library loads shows
// it. `context` is the view the notice belongs to (the notice goes over its
// window); without one it goes over the root view, whatever page is open.
//
// Without a display (a program that has no views) a notice is only logged,
// a question has no answer and a progress dialog never shows.
class APP_EXPORT ServiceNotifier {
public:
    enum class Kind {
        // A red toast with the message.
        Error,
        // A dialog with the message, closed by a click beside it.
        Alert,
        // "已添加至上传列表", whose "点击查看" opens the transfer list.
        UploadsQueued,
        // "通知" / "您有新的好友申请" over whatever page is open.
        FriendRequest,
        // The chat's own notice: the message in a dark box low over the root view.
        ChatNotice,
    };

    enum class Question {
        // The slider puzzle: true when solved, false when failed.
        Puzzle,
        // The message with "取消" (false) and "确认" (true).
        Confirm,
        // The message with "确认" alone; nothing but it closes the dialog.
        ForcedConfirm,
    };

    // The views' side of the notifier.
    class Display {
    public:
        virtual ~Display() = default;
        virtual void notify(QWidget* context, Kind kind, const QString& message) = 0;
        virtual QCoro::Task<std::optional<bool>> ask(QWidget* context, Question question, QString message) = 0;
        virtual bool canShow(QWidget* context) const = 0;
        // Takes the progress; it goes with its dialog.
        virtual QCoro::Task<std::optional<bool>> showProgress(QWidget* context, ServiceProgress* progress) = 0;
    };

    // Shows it at once (or, before the window is on screen, as soon as it is).
    static void notify(QWidget* context, Kind kind, const QString& message = {});
    // The answer, or nothing when the dialog was closed beside it or its window went away.
    static QCoro::Task<std::optional<bool>> ask(QWidget* context, Question question, QString message = {});
    // Whether there is a window to show a dialog over `context` in.
    static bool canShow(QWidget* context);
    // The dialog of `progress` over `context`, which closes only by its own
    // buttons or by ServiceProgress::close(). Takes the progress: it is
    // deleted with its dialog. The user's answer, or nothing when it closed
    // otherwise.
    static QCoro::Task<std::optional<bool>> showProgress(QWidget* context, ServiceProgress* progress);

    // The display stays in use until another is set; nullptr takes it away.
    // Gives the display it replaces.
    static Display* setDisplay(Display* display);
};
