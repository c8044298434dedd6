// The play lock on Linux: an open-file-description lock (fcntl F_OFD_SETLK) over the whole file.
#include "play_lock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

struct flock wholeFile(short type)
{
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET; // start 0, length 0: the whole file, however long it grows
    return lock;
}

} // namespace

PlayLock::~PlayLock()
{
    release();
}

PlayLock::Outcome PlayLock::take(const QString &path)
{
    release();
    // Close-on-exec: the runner started later must not hold the file open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return Outcome::Failed;
    }
    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        ::close(fd);
        m_error = QString::fromLocal8Bit(std::strerror(error));
        return error == EAGAIN || error == EACCES ? Outcome::HeldElsewhere : Outcome::Failed;
    }
    m_handle = fd;
    m_error.clear();
    return Outcome::Taken;
}

bool PlayLock::write(const QByteArray &record)
{
    if (m_handle < 0)
        return false;
    const int fd = int(m_handle);
    if (::ftruncate(fd, 0) != 0)
        return false;
    qint64 done = 0;
    while (done < record.size()) {
        const ssize_t n = ::pwrite(fd, record.constData() + done, size_t(record.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void PlayLock::release()
{
    if (m_handle >= 0) {
        // The record goes with the lock: the next holder's readers, between its lock and its
        // first record, must not take the last play's record (its session, its process) for
        // the running one's.
        const int vaciado = ::ftruncate(int(m_handle), 0);
        Q_UNUSED(vaciado);
        ::close(int(m_handle)); // closing the only open of the description ends its lock
    }
    m_handle = -1;
}

bool PlayLock::isTaken() const
{
    return m_handle >= 0;
}

bool playLockHeld(const QString &path, QByteArray *record)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // F_OFD_GETLK only reports the lock that would conflict; it takes nothing.
    struct flock probe = wholeFile(F_WRLCK);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    if (held && record) {
        record->resize(PlayLock::kMaxRecordBytes);
        qint64 done = 0;
        while (done < PlayLock::kMaxRecordBytes) {
            const ssize_t n = ::pread(fd, record->data() + done, size_t(PlayLock::kMaxRecordBytes - done), off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        record->resize(done);
    }
    ::close(fd);
    return held;
}

} // namespace platform
