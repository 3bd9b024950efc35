#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QString>

// A download's file on its way to its destination. The bytes go to a working
// file beside the destination ("name.XXXXXX"); the destination appears only
// when commit() puts the complete file in place, so a failed or cut download
// leaves the folder as it was.
//
// A file already at the destination is replaced only when the user named the
// destination in a save dialog (which asked first). Otherwise both are kept:
// the new file takes the first free name "stem(1).ext", "stem(2).ext" …, as
// the drive does for a name that is taken. That name is taken at the moment
// of the commit, by a rename that never replaces, so that two downloads of
// one name finishing together both survive, and so does a file that appeared
// while the download ran.
//
// A failure keeps the system's own reason (no space, no permission) as it
// was when it happened.
//
// Not a QObject and not shared between threads at once: the bytes are
// written on the event loop as they arrive, and the commit, which waits for
// the disk, is handed with the object to a worker, which answers its outcome.
class APP_EXPORT DestinationFile {
public:
    enum class Existing { Replace, KeepBoth };

    struct Outcome {
        bool ok = false;
        // Where the file is now (the destination or the free name it took).
        QString path;
        QString error;
    };

    DestinationFile(QString destination, Existing existing);
    // A working file that was never committed is removed.
    ~DestinationFile();
    DestinationFile(const DestinationFile&) = delete;
    DestinationFile& operator=(const DestinationFile&) = delete;

    // Makes the working file; false with the reason in error().
    bool open();
    // Writes all of `bytes`; false with the reason in error(). After a
    // failure nothing more is written.
    bool write(const QByteArray& bytes);
    qint64 written() const { return m_written; }
    // Flushes the file to the disk and puts it in place. Waits for the disk:
    // call it on a worker.
    Outcome commit();
    // Removes the working file; the destination stays as it was.
    void discard();
    // All of `bytes` put in place at once, as open, write and commit do.
    // Waits for the disk: call it on a worker.
    static Outcome writeWhole(const QByteArray& bytes, const QString& destination, Existing existing);

    const QString& destination() const { return m_destination; }
    // The first failure's reason; empty when none.
    const QString& error() const { return m_error; }

    // The system's own words (no space, no permission) in a failure text
    // that holds one of this class's errors, anywhere in it; empty otherwise.
    static QString systemReason(const QString& failure);

    // "stem(n).ext" beside `path` ("a.jpg" → "a(1).jpg"; a name whose only dot
    // leads, or without one, takes the number at its end).
    static QString numbered(const QString& path, int n);

private:
    bool fail(const QString& what, int error);
    bool placeKeepingBoth(QString* placed);

    QString m_destination;
    Existing m_existing;
    QString m_working;
    int m_fd = -1;
    qint64 m_written = 0;
    QString m_error;
};
