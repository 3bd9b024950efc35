#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A download's file on its way to its destination. The bytes go to a working
// file beside the destination ("name.XXXXXX"); the destination appears only
// when commit() puts the complete file in place, so a failed or cut download
// leaves the folder as it was.
//
// A file already at the destination is replaced only when it is the file a
// save dialog asked about, as it was when the user confirmed (or, for a
// working folder of the client's own, whatever is there). Otherwise both are kept:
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
    // One file on the disk as it was at one moment: a file put at its name
    // since, or the same file changed, is another.
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    // The file at `path` now; nothing when there is none.
    static std::optional<FileIdentity> identify(const QString& path);

    // What becomes of a file found at the destination when the download is put in place.
    struct Existing {
        enum class Mode { Replace, KeepBoth, ReplaceConfirmed };
        Mode mode = Mode::KeepBoth;
        // ReplaceConfirmed: the file the user agreed to replace; none when no file was there.
        std::optional<FileIdentity> confirmed;
        bool operator==(const Existing&) const = default;

        // Whatever is there: for a folder of the client's own.
        static Existing replace() { return { Mode::Replace, std::nullopt }; }
        static Existing keepBoth() { return {}; }
        // A save dialog asked about `confirmed` (what identify() gave when the
        // user confirmed): only that file is replaced; any other found there
        // then (a file made at the name since) is kept as with keepBoth.
        static Existing replaceOnly(std::optional<FileIdentity> confirmed)
        {
            return { Mode::ReplaceConfirmed, confirmed };
        }
    };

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
    // leads, or without one, takes the number at its end). A stem too long for
    // the number is cut short, so that the name still fits the file system's
    // longest (NameMax bytes).
    static QString numbered(const QString& path, int n);
    // The longest file name, in bytes, that Linux file systems take.
    static constexpr int NameMax = 255;
    // The working file's path for `destination`: beside it, its name with a
    // random ending, cut short where the whole would be longer than NameMax.
    static QString workingPath(const QString& destination, const QString& ending);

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
