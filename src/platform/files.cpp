#include "files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// Pushes the written bytes from the operating system's cache to the disk.
bool syncToDisk(int fd)
{
#ifdef Q_OS_WIN
    return _commit(fd) == 0;
#else
    int result;
    do {
        result = ::fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    // A file system that cannot sync (EINVAL) still has the bytes once the flush succeeded.
    return result == 0 || errno == EINVAL;
#endif
}

// Makes a rename inside `folder` survive a power loss (its directory entry is synced).
void syncFolder(const QString &folder)
{
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

#ifndef Q_OS_WIN
// Opens with O_NONBLOCK so that a FIFO never blocks the open, refuses anything but a regular
// file, then turns blocking back on for ordinary reads and writes.
int openRegular(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool adopt(QFile &file, int fd, QIODevice::OpenMode mode)
{
    if (fd < 0)
        return false;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}
#endif

} // namespace

bool commitDurably(QSaveFile &file, QString *error)
{
    if (!file.isOpen())
        return fail(error, QStringLiteral("The file is not open."));
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(error, reason);
    }
    if (!syncToDisk(file.handle())) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return fail(error, reason);
    }
    if (!file.commit())
        return fail(error, file.errorString());
    syncFolder(QFileInfo(file.fileName()).absolutePath());
    return true;
}

bool writeFileDurably(const QString &path, QByteArrayView content, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    if (file.write(content.data(), content.size()) != content.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(error, reason);
    }
    return commitDurably(file, error);
}

bool copyFileDurably(const QString &source, const QString &destination, QString *error)
{
    QFile in;
    if (!openRegularFileForReading(in, source))
        return fail(error, QStringLiteral("Cannot read %1.").arg(source));
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
        return fail(error, QStringLiteral("%1 already exists.").arg(destination));
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return fail(error, out.errorString());
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(block.data(), block.size());
        if (read < 0) {
            out.cancelWriting();
            return fail(error, in.errorString());
        }
        if (read == 0)
            break;
        if (out.write(block.constData(), read) != read) {
            const QString reason = out.errorString();
            out.cancelWriting();
            return fail(error, reason);
        }
    }
    return commitDurably(out, error);
}

bool openRegularFileForReading(QFile &file, const QString &path)
{
    file.setFileName(path);
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    return file.open(QIODevice::ReadOnly);
#else
    return adopt(file, openRegular(path, O_RDONLY), QIODevice::ReadOnly);
#endif
}

bool openRegularFileForWriting(QFile &file, const QString &path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return false;
    file.setFileName(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
#else
    // The file name is kept for error texts and for callers that rename it later.
    file.setFileName(path);
    return adopt(file, openRegular(path, O_WRONLY | O_CREAT | O_TRUNC), QIODevice::WriteOnly);
#endif
}

bool isSaveFileLeftover(const QString &name, const QString &target)
{
    if (name.size() != target.size() + 7 || !name.startsWith(target)
        || name.at(target.size()) != QLatin1Char('.'))
        return false;
    for (qsizetype i = target.size() + 1; i < name.size(); ++i) {
        if (!name.at(i).isLetterOrNumber() || name.at(i).unicode() > 127)
            return false;
    }
    return true;
}

} // namespace platform
