#pragma once

#include "app_export.h"

#include <QDialog>

class QListWidget;

namespace kolvane::chat {

// Asks before dropped files are sent: "发送给…" over the list of files (a click
// opens one with the desktop's opener), "取消" and "发送". 600 pixels wide; 500
// high for more than three files, 300 otherwise.
class APP_EXPORT ChatSendFileConfirmation : public QDialog {
    Q_OBJECT
public:
    ChatSendFileConfirmation(
        const QStringList& paths, const QString& showName, bool isGroup, QWidget* parent = nullptr);

    QStringList paths() const { return m_paths; }
    QListWidget* list() const { return m_list; }

    // "发送给" + the show name, else "群聊" for a group and "对方" otherwise.
    static QString titleFor(const QString& showName, bool isGroup);
    static bool containsFolder(const QStringList& paths);

Q_SIGNALS:
    void sendRequested(const QStringList& paths);

private:
    QStringList m_paths;
    QListWidget* m_list = nullptr;
};

} // namespace kolvane::chat
