#pragma once

#include "app_export.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// One file the user chose: its name, path and size in bytes.
struct APP_EXPORT PickedFile {
    QString name;
    QString path;
    qint64 size = 0;

    static PickedFile fromPath(const QString& path);
};

// Goes through the chosen files one by one: an accepted file is handed to
// `accept` and followed by a 100 ms pause; after every file, accepted or
// skipped, the count of files looked at so far is announced, so the dialog
// repaints between files. Stops before the next file once stop() was called
// or the object is gone (the dialog closed). Whether a file is a picture is
// read on a worker: a file of hundreds of megabytes never holds the window.
class APP_EXPORT UploadPreparation : public QObject {
    Q_OBJECT
public:
    using Accept = std::function<void(const PickedFile& file)>;

    static constexpr int PauseMs = 100;

    UploadPreparation(QList<PickedFile> files, Accept accept, QObject* parent = nullptr);

    void start();
    void stop() { m_stopped = true; }
    int count() const { return m_count; }
    int accepted() const { return m_accepted; }

Q_SIGNALS:
    void counted(int count);
    void finished(int count);
    // A file named like a picture whose content is none.
    void refusedFile(const QString& path);

private:
    void next();
    void settle(const PickedFile& file, bool accepted);

    QList<PickedFile> m_files;
    Accept m_accept;
    int m_count = 0;
    int m_accepted = 0;
    bool m_stopped = false;
};
