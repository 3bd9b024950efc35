/*
 * Writes bytes to a randomly named file beside the destination, then renames it into place, so
 * readers of the destination don't see a half-written file. Calls go open(), write() as often as
 * needed, then commit(); the first failure is stored in the object, stops later writes and comes
 * back in commit()'s outcome. The descriptor and the working path record what is still to be
 * cleaned up, and discard(), which the destructor also runs, releases whatever they hold.
 */
#include "platform/files/DestinationFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Also the mark systemReason() searches for, so the failure texts below, including those spelled
// out in full, have to keep this wording.
const QString CannotWrite = QStringLiteral("cannot write ");

// Free names tried beside a taken one before the download gives up.
constexpr int MaxNumbered = 9999;

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString randomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
    return suffix;
}

// 0 when placed, else the errno of the attempt.
int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

// EINVAL comes from a file system that doesn't know the flag, ENOSYS from a kernel without the
// call.
bool unsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

// `text` without as many characters at its end as it takes to be at most
// `room` bytes on the disk; a pair that makes one character goes together.
QString cutToFit(QString text, qsizetype room)
{
    // Measured in encoded bytes, since the limit is in bytes while QString counts UTF-16 units: in
    // UTF-8 "ééé" takes 6 bytes, so a room of 3 leaves "é".
    while (!text.isEmpty() && native(text).size() > room) {
        const bool pair
            = text.size() >= 2 && text.back().isLowSurrogate() && text.at(text.size() - 2).isHighSurrogate();
        text.chop(pair ? 2 : 1);
    }
    return text;
}

// Two confirmed replacements of one name finishing together: the second must
// see the first's file, not the one the user confirmed, between its look and
// its rename.
QMutex& confirmedPlacing()
{
    static QMutex mutex;
    return mutex;
}
} // namespace

DestinationFile::DestinationFile(QString destination, Existing existing)
    : m_destination(std::move(destination))
    , m_existing(existing)
{
}

DestinationFile::~DestinationFile() { discard(); }

// Keeps the first reason, so a later failure doesn't hide the cause. The result is false so that
// callers can return it directly.
bool DestinationFile::fail(const QString& what, int error)
{
    if (m_error.isEmpty())
        m_error = what + QStringLiteral(": ") + qt_error_string(error);
    return false;
}

bool DestinationFile::open()
{
    if (m_fd >= 0)
        return true;
    // O_EXCL makes a taken name fail with EEXIST instead of opening someone else's file; that
    // error alone is worth another random name. Others, such as a missing folder, end the attempt
    // at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString working = workingPath(m_destination, randomSuffix());
        const int fd = ::open(native(working).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_working = working;
            return true;
        }
        const int error = errno;
        if (error != EEXIST)
            return fail((CannotWrite + QStringLiteral("%1")).arg(m_destination), error);
    }
    return fail((CannotWrite + QStringLiteral("%1")).arg(m_destination), EEXIST);
}

bool DestinationFile::write(const QByteArray& bytes)
{
    if (m_fd < 0 || !m_error.isEmpty()) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("cannot write %1: not open").arg(m_destination);
        return false;
    }
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    // The system may take fewer bytes than asked: of 10 it may take 6, and the next round sends
    // the remaining 4. EINTR means nothing was taken, so the same bytes are tried again.
    while (left > 0) {
        const ssize_t done = ::write(m_fd, data, size_t(left));
        if (done < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            return fail((CannotWrite + QStringLiteral("%1")).arg(m_destination), error);
        }
        data += done;
        left -= done;
        m_written += done;
    }
    return true;
}

DestinationFile::Outcome DestinationFile::writeWhole(
    const QByteArray& bytes, const QString& destination, Existing existing)
{
    // Results of open() and write() need no check here: commit() finds the stored error, cleans up
    // and reports it.
    DestinationFile out(destination, existing);
    if (out.open())
        out.write(bytes);
    return out.commit();
}

DestinationFile::Outcome DestinationFile::commit()
{
    Outcome outcome;
    if (m_fd < 0 && m_error.isEmpty())
        m_error = QStringLiteral("cannot write %1: not open").arg(m_destination);
    if (!m_error.isEmpty()) {
        outcome.error = m_error;
        discard();
        return outcome;
    }
    const QString what = (CannotWrite + QStringLiteral("%1")).arg(m_destination);
    // A file put in place must be on the disk: a crash right after never
    // leaves an empty file under the name.
    if (::fdatasync(m_fd) != 0)
        fail(what, errno);
    const int fd = m_fd;
    // Cleared before closing so that discard() can't close the number a second time, when another
    // thread may already own it. On Linux the descriptor is gone even after EINTR, hence no retry.
    m_fd = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        if (error != EINTR)
            fail(what, error);
    }
    // A failed sync or close stops here, before the destination is touched.
    if (!m_error.isEmpty()) {
        outcome.error = m_error;
        discard();
        return outcome;
    }
    QString placed;
    const auto replace = [this, &placed, &what] {
        const QByteArray from = native(m_working);
        const QByteArray to = native(m_destination);
        if (::rename(from.constData(), to.constData()) != 0)
            fail(what, errno);
        else
            placed = m_destination;
    };
    switch (m_existing.mode) {
    case Existing::Mode::Replace:
        replace();
        break;
    case Existing::Mode::KeepBoth:
        placeKeepingBoth(&placed);
        break;
    case Existing::Mode::ReplaceConfirmed: {
        const QMutexLocker lock(&confirmedPlacing());
        // A replacement arrives with its own inode, so after one of two downloads confirmed for
        // "a.jpg" is placed, the other sees a different identity and goes to "a(1).jpg". With
        // nothing there, or nothing confirmed, the non-replacing path is taken, which still tries
        // the plain name first.
        const std::optional<FileIdentity> there = identify(m_destination);
        if (there && there == m_existing.confirmed)
            replace();
        else
            placeKeepingBoth(&placed);
        break;
    }
    }
    if (!m_error.isEmpty()) {
        outcome.error = m_error;
        discard();
        return outcome;
    }
    // The working name no longer exists after the rename; forgetting it keeps the destructor from
    // unlinking a path that isn't ours.
    m_working.clear();
    outcome.ok = true;
    outcome.path = placed;
    return outcome;
}

bool DestinationFile::placeKeepingBoth(QString* placed)
{
    const QByteArray from = native(m_working);
    const QString what = (CannotWrite + QStringLiteral("%1")).arg(m_destination);
    // Round 0 tries the destination itself, later rounds the numbered names. EEXIST moves on to
    // the next; another error ends the search.
    for (int n = 0; n <= MaxNumbered; ++n) {
        const QString candidate = n == 0 ? m_destination : numbered(m_destination, n);
        const QByteArray to = native(candidate);
        int error = renameNoReplace(from, to);
        if (unsupported(error)) {
            // A file system without a rename that never replaces: the name is
            // claimed first with an exclusive create, then the file goes over
            // that claim, which is its own.
            const int claim = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (claim < 0) {
                error = errno;
            } else {
                ::close(claim);
                error = ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
                // The claim is an empty file under the final name, so it must go if the rename
                // over it fails.
                if (error != 0)
                    ::unlink(to.constData());
            }
        }
        if (error == 0) {
            *placed = candidate;
            return true;
        }
        if (error != EEXIST)
            return fail(what, error);
    }
    return fail(what, EEXIST);
}

// Can be called repeatedly, since each resource is forgotten once released. The stored error stays
// readable.
void DestinationFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_working.isEmpty()) {
        ::unlink(native(m_working).constData());
        m_working.clear();
    }
}

QString DestinationFile::systemReason(const QString& failure)
{
    if (!failure.contains(CannotWrite))
        return QString();
    // Takes the last part because the path itself may hold ": ". "cannot write /d/a: b.jpg: No
    // space left on device" gives "No space left on device".
    return failure.section(QStringLiteral(": "), -1).trimmed();
}

QString DestinationFile::numbered(const QString& path, int n)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString folder = path.left(path.size() - name.size());
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The last dot counts, unless it leads the name: "a.tar.gz" becomes "a.tar(1).gz", ".profile"
    // becomes ".profile(1)".
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const QString number = QStringLiteral("(%1)").arg(n);
    // For number 12 and ".jpg", "(12).jpg" takes 8 bytes and leaves 247 for the stem.
    const QString stem = cutToFit(dot > 0 ? name.left(dot) : name, NameMax - native(number + extension).size());
    return folder + stem + number + extension;
}

QString DestinationFile::workingPath(const QString& destination, const QString& ending)
{
    const QString name = QFileInfo(destination).fileName();
    const QString folder = destination.left(destination.size() - name.size());
    const QString suffix = QLatin1Char('.') + ending;
    // A six-letter ending plus its dot takes 7 bytes, leaving 248 for the name.
    return folder + cutToFit(name, NameMax - native(suffix).size()) + suffix;
}

std::optional<DestinationFile::FileIdentity> DestinationFile::identify(const QString& path)
{
    struct stat status { };
    // lstat() describes a symbolic link itself, matching rename(), which replaces the link and not
    // its target. Any failure, not just a missing file, gives nothing, which leads commit() to the
    // non-replacing path.
    if (::lstat(native(path).constData(), &status) != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.device = quint64(status.st_dev);
    identity.inode = quint64(status.st_ino);
    identity.size = qint64(status.st_size);
    identity.modifiedNs = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + qint64(status.st_mtim.tv_nsec);
    return identity;
}
