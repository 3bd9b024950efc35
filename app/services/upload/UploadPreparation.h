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
// or the object is gone (the dialog closed).
class APP_EXPORT UploadPreparation : public QObject {
    Q_OBJECT
public:
    using Accept = std::function<void(const PickedFile& file)>;

    static constexpr int PauseMs = 100;

    UploadPreparation(QList<PickedFile> files, Accept accept, QObject* parent = nullptr);

    void start();
    void stop() { m_stopped = true; }
    int count() const { return m_count; }

Q_SIGNALS:
    void counted(int count);
    void finished(int count);

private:
    void next();

    QList<PickedFile> m_files;
    Accept m_accept;
    int m_count = 0;
    bool m_stopped = false;
};
