#pragma once

// The short messages every page shows: toasts, the friend-request notice and
// the content confirmation dialog. Each lays itself over the window of the
// given view and returns at once (the dialog's answer is awaited).

#include "app_export.h"

#include <QCoroTask>
#include <QString>
#include <QtGlobal>

class QWidget;

// Red error toast for 1.5 s.
APP_EXPORT void showErrorToast(QWidget* context, const QString& text);
// The same, unless that toast is on screen already: a failure met by several
// loads at once (the network gone while the shell and its page load) is told once.
APP_EXPORT void showErrorToastOnce(QWidget* context, const QString& text);
// Green success toast, 1.5 s unless told otherwise.
APP_EXPORT void showSuccessToast(QWidget* context, const QString& text, int timeInMillSecForIosWeb = 1500);
// "已添加至上传列表" / "已添加至下载列表" for 10 s with "点击查看", which opens the transfer list in
// place of the history; with `keepHistory` it is put on top, so that the page below (an editor
// with unsaved work and running uploads) stays.
APP_EXPORT void uploadToast(QWidget* context, bool keepHistory = false);
APP_EXPORT void downloadToast(QWidget* context);
// The same with a text of the caller's. Called just before the tasks are
// handed to the queue. The toast goes as soon as one of those tasks fails.
APP_EXPORT void transferToast(QWidget* context, const QString& text, bool keepHistory = false);
// What "点击查看" calls: opens the transfer list on the group that holds the
// tasks the toast announced (the queue's `batch`, see
// TransfersProvider::nextBatch), on top of the history when `keepHistory`.
// The router's side sets it while the library loads.
using TransferListOpener = void (*)(bool keepHistory, quint64 batch);
APP_EXPORT void setTransferListOpener(TransferListOpener opener);
// "通知" / "您有新的好友申请" over whatever page is open.
APP_EXPORT void showCustomSnackbar();
// The chat's notice: a transient black box (45 % opacity, radius 25) with the
// text centred in white, as narrow as the text allows, over the main window.
APP_EXPORT void showChatToast(const QString& text);
// "返回" gives false, "确认" true; nothing else closes it. Should the window
// go away first, the answer is false.
APP_EXPORT QCoro::Task<bool> showConfirmDialog(QWidget* context, QString text);
