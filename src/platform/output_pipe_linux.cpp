/*
 * Gives the runner's standard output and error a non-blocking pipe of its own, watched by a
 * notifier that re-emits readyRead. attach must run before the process starts, and closeWriteEnd
 * after, so end-of-file comes once the child and its heirs close their copies. pauseFor silences
 * the notifier so output gathers between reads.
 */
#include "output_pipe.h"

#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

OutputPipe::OutputPipe(QObject *parent) : QObject(parent) {}

OutputPipe::~OutputPipe()
{
    close();
    closeWriteEnd();
}

bool OutputPipe::attach(QProcess &process)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
#ifdef F_SETPIPE_SZ
    // Room for a burst while reads are being gathered (the default 64 KiB otherwise).
    ::fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
#endif
    m_readFd = fds[0];
    m_writeFd = fds[1];
    // Captured by value because the modifier runs in the forked child.
    const int writeEnd = m_writeFd;
    // The modifier below then overwrites the child's standard output descriptor.
    process.setStandardOutputFile(QProcess::nullDevice());
    // After QProcess has set up the child's descriptors: standard output and error into the pipe.
    process.setChildProcessModifier([writeEnd] {
        ::dup2(writeEnd, STDOUT_FILENO);
        ::dup2(writeEnd, STDERR_FILENO);
    });
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &OutputPipe::readyRead);
    return true;
}

void OutputPipe::closeWriteEnd()
{
    if (m_writeFd >= 0)
        ::close(m_writeFd);
    m_writeFd = -1;
}

qint64 OutputPipe::read(char *buffer, qint64 size)
{
    if (m_readFd < 0)
        return 0;
    for (;;) {
        const ssize_t count = ::read(m_readFd, buffer, size_t(size));
        if (count > 0)
            return count;
        if (count < 0 && errno == EINTR)
            continue;
        // Zero is end-of-file; other failures, such as EAGAIN on an empty pipe, return 0 with
        // notifications left on.
        if (count == 0 && m_notifier)
            m_notifier->setEnabled(false); // every writer is gone: nothing more comes
        return 0;
    }
}

bool OutputPipe::notifying() const
{
    return m_notifier && m_notifier->isEnabled();
}

void OutputPipe::pauseFor(int ms)
{
    if (!m_notifier)
        return;
    m_notifier->setEnabled(false);
    // Checks again because close may have deleted the notifier before the timer fires.
    QTimer::singleShot(ms, this, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
    });
}

void OutputPipe::close()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_readFd >= 0)
        ::close(m_readFd);
    m_readFd = -1;
}

} // namespace platform
