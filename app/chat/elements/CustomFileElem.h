#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QPushButton;

// A file message: the file's name and size and one button. A peer's file is
// first "下载"ed into a private folder (https; a safe base name; never
// executable); only then, and only on a click, "打开" hands it to the desktop
// through the opener plug-in. The user's own file opens from where it is.
class APP_EXPORT CustomFileElem : public QWidget {
    Q_OBJECT
public:
    static inline const QString DownloadText = QStringLiteral("下载");
    static inline const QString OpenText = QStringLiteral("打开");
    static inline const QString DownloadingText = QStringLiteral("下载中…");
    static inline const QString FailedText = QStringLiteral("文件下载失败");
    static inline const QString CannotOpenText = QStringLiteral("无法打开文件");

    CustomFileElem(const kolvane::chat::ChatMessage& message, bool isSelf, QWidget* parent = nullptr);

    QPushButton* actionButton() const { return m_action; }
    QString localPath() const { return m_localPath; }
    // "12 B", "3.4 KB", "5.6 MB", "1.2 GB".
    static QString sizeText(qint64 bytes);

Q_SIGNALS:
    void downloaded(const QString& path);

private:
    void act();
    QCoro::Task<> download();
    void showState();

    kolvane::chat::ChatMessage m_message;
    bool m_isSelf;
    QString m_localPath;
    bool m_downloading = false;
    QPushButton* m_action = nullptr;
};
