/*
 * Writes, copies and hard-links files so that the target always holds either its old content or
 * the complete new content, even after a crash or power loss. New content goes through QSaveFile
 * and commitDurably: the data is flushed and synced to disk, QSaveFile's commit puts it in place,
 * and then the folder's entry is synced. linkFile gets the same guarantee by creating the link
 * under a temporary name and renaming it over the target. The open helpers refuse symbolic links
 * and anything but regular files. fileIdentity and isSaveFileLeftover help callers compare files
 * and recognise temporary names left behind.
 */
#include "files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// Stores the reason only when the caller passed an error pointer, and always returns false so
// callers can write `return fail(...)`.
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
    // fdatasync is retried while a signal interrupts it (EINTR); any other error ends the loop.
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
    // The folder is opened only so it can be fsynced; if it cannot be opened, the sync is skipped
    // and the rename has already happened.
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
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link; mode 0644
    // (less the umask) applies only when O_CREAT creates the file.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    struct stat status {};
    // fstat checks the descriptor that was actually opened, so the check and the later reads or
    // writes concern the same file.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Takes ownership of fd: on success QFile closes it later (AutoCloseHandle), on failure it is
// closed here, and a negative fd from openRegular is simply passed on as a failure.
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

// The order matters: flush Qt's buffer to the operating system, sync it to disk, commit, then sync
// the folder. Committing before the sync could put the name on disk before the data. Every failure
// before commit cancels writing, so the target keeps its old content.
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
    // The commit changed the folder's entry, so the folder is synced after it, not before.
    syncFolder(QFileInfo(file.fileName()).absolutePath());
    return true;
}

bool writeFileDurably(const QString &path, QByteArrayView content, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    // A short write counts as a failure, and cancelling keeps the previous file in place.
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
    // exists() follows links, so a dangling symbolic link reports false; isSymLink() catches that
    // case, so any existing name is refused.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
        return fail(error, QStringLiteral("%1 already exists.").arg(destination));
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return fail(error, out.errorString());
    // Copies in blocks of 1 << 20 = 1048576 bytes; a 2.5 MiB source takes three full or partial
    // reads and then a read of 0, which ends the loop.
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

bool linkFile(const QString &existing, const QString &target, QString *error)
{
    const QFileInfo source(existing);
    // The source must be a regular file reached without a symbolic link.
    if (source.isSymLink() || !source.isFile())
        return fail(error, QStringLiteral("%1 is not a regular file.").arg(existing));
    const QFileInfo destination(target);
    // The target may be missing or an existing regular file, but never a symbolic link or a
    // folder.
    if (destination.isSymLink() || (destination.exists() && !destination.isFile()))
        return fail(error, QStringLiteral("%1 is not a regular file.").arg(target));
    // The link is made under a free temporary name beside the target and then renamed over it,
    // so the target is at every moment either the old file or the linked one. The temporary name
    // has the save files' form, so a leftover of a killed process is recognised as one.
    const QString folder = destination.absolutePath();
    // Each attempt builds target + '.' + six characters drawn from 36 upper-case letters and
    // digits, for example "save.dat.K3Q9ZA"; only a name clash moves on to the next of at most 100
    // attempts.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString temporary = destination.absoluteFilePath() + QLatin1Char('.');
        for (int i = 0; i < 6; ++i)
            temporary += QLatin1Char("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[QRandomGenerator::global()->bounded(36)]);
#ifdef Q_OS_WIN
        if (!CreateHardLinkW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(temporary).utf16()),
                             reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(existing).utf16()), nullptr)) {
            if (GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            return fail(error, QStringLiteral("No hard link for %1.").arg(target));
        }
        if (!MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(temporary).utf16()),
                         reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(target).utf16()),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            // When the rename fails, the temporary link is removed so that no extra name stays
            // linked to the source.
            DeleteFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(temporary).utf16()));
            return fail(error, QStringLiteral("Cannot put the link in place of %1.").arg(target));
        }
        return true;
#else
        if (::link(QFile::encodeName(existing).constData(), QFile::encodeName(temporary).constData()) != 0) {
            if (errno == EEXIST)
                continue;
            return fail(error, QString::fromLocal8Bit(std::strerror(errno)));
        }
        // rename replaces the target in one step, which is why the target never goes missing.
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            ::unlink(QFile::encodeName(temporary).constData());
            return fail(error, reason);
        }
        syncFolder(folder);
        return true;
#endif
    }
    return fail(error, QStringLiteral("No free temporary name beside %1.").arg(target));
}

// Returns "volume serial:file index" on Windows and "device:inode" elsewhere, so two paths with
// the same identity are hard links to one file; an empty string means the file could not be
// examined. On POSIX, lstat examines a symbolic link itself, not the file it points to.
QString fileIdentity(const QString &path)
{
#ifdef Q_OS_WIN
    // Access 0 with FILE_FLAG_BACKUP_SEMANTICS only queries metadata and also lets folders be
    // opened.
    const HANDLE handle = CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!ok)
        return {};
    return QStringLiteral("%1:%2").arg(info.dwVolumeSerialNumber)
        .arg((quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
#else
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(quint64(status.st_dev)).arg(quint64(status.st_ino));
#endif
}

bool openRegularFileForReading(QFile &file, const QString &path)
{
    // The name is set before any check, so fileName() is available to the caller even when opening
    // fails.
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

// Like openRegularFileForReading, but also refuses a file with more than one hard link and closes
// it. For example, a file that linkFile has linked elsewhere has a link count of 2 and is refused.
bool openSoleRegularFileForReading(QFile &file, const QString &path)
{
    if (!openRegularFileForReading(file, path))
        return false;
#ifdef Q_OS_WIN
    BY_HANDLE_FILE_INFORMATION info{};
    // QFile::handle() returns a C runtime descriptor; _get_osfhandle turns it into the Win32
    // HANDLE that GetFileInformationByHandle needs.
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()));
    const bool sole = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info)
        && info.nNumberOfLinks == 1;
#else
    struct stat status {};
    const bool sole = ::fstat(file.handle(), &status) == 0 && status.st_nlink == 1;
#endif
    if (!sole)
        file.close();
    return sole;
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
    // Creates the file with mode 0644 or empties an existing regular file; the non-blocking open
    // means a FIFO at the path cannot block the open.
    return adopt(file, openRegular(path, O_WRONLY | O_CREAT | O_TRUNC), QIODevice::WriteOnly);
#endif
}

// Accepts only target + '.' + exactly six ASCII letters or digits in either case. For example,
// target "a.sav" (5 characters) needs a 12-character name such as "a.sav.X1y2Z3".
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
