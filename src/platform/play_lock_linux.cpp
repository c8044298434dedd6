// The play lock on Linux: an open-file-description lock (fcntl F_OFD_SETLK) over the whole file.
#include "play_lock.h"

#include <QFile>
#include <QProcess>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <sys/prctl.h>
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

// The end requests' self-pipe: the signal handler only writes a byte into it.
int endRequests[2] = {-1, -1};

void noteEndRequest(int)
{
    const int saved = errno;
    const char byte = 1;
    const ssize_t written = ::write(endRequests[1], &byte, 1);
    Q_UNUSED(written); // a full pipe already holds a request
    errno = saved;
}

} // namespace

PlayLock::~PlayLock()
{
    release();
}

PlayLock::Outcome PlayLock::take(const QString &path)
{
    release();
    // Close-on-exec: no program started later holds the file open unless it is given it
    // (shareWithChild).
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

void PlayLock::shareWithChild(QProcess &process) const
{
    if (m_handle < 0)
        return;
    const int fd = int(m_handle);
    const std::function<void()> before = process.childProcessModifier();
    // In the child, between fork and exec: the descriptor (a copy of this open, so of its
    // lock) loses close-on-exec there only.
    process.setChildProcessModifier([before, fd] {
        if (before)
            before();
        ::fcntl(fd, F_SETFD, 0);
    });
}

void endChildWithThisProcess(QProcess &process)
{
    const pid_t parent = ::getpid();
    const std::function<void()> before = process.childProcessModifier();
    process.setChildProcessModifier([before, parent] {
        if (before)
            before();
        // SIGKILL: a game whose recorder has died can no longer be stopped, recorded or
        // followed. The signal is set up after the fork: a parent that died before that
        // instant is seen by the child's new parent id, and the game never starts.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
}

void onEndRequest(QObject *context, std::function<void()> handler)
{
    if (endRequests[0] >= 0 || ::pipe2(endRequests, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(endRequests[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
        char bytes[64];
        while (::read(endRequests[0], bytes, sizeof bytes) > 0) {
        }
        handler();
    });
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = noteEndRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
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
