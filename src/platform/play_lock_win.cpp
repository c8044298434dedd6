// The play lock on Windows: LockFileEx on one byte far past any record, so the record itself
// stays readable. Windows has no way to test a lock without taking it, so a reader takes the
// byte for an instant (shared); take() retries briefly to ride over such a look.
#include "play_lock.h"

#include <QDir>
#include <QObject>
#include <QProcess>
#include <QThread>

#include <windows.h>

namespace platform {

namespace {

constexpr DWORD kLockOffsetHigh = 0x7fffffff; // the locked byte: far beyond any record

HANDLE openFile(const QString &path, DWORD access, DWORD disposition)
{
    return CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool lockByte(HANDLE file, DWORD flags)
{
    OVERLAPPED where{};
    where.OffsetHigh = kLockOffsetHigh;
    return LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where);
}

void unlockByte(HANDLE file)
{
    OVERLAPPED where{};
    where.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(file, 0, 1, 0, &where);
}

} // namespace

PlayLock::~PlayLock()
{
    release();
}

PlayLock::Outcome PlayLock::take(const QString &path)
{
    release();
    HANDLE file = openFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) {
        m_error = QStringLiteral("cannot open the lock file (error %1)").arg(GetLastError());
        return Outcome::Failed;
    }
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (lockByte(file, LOCKFILE_EXCLUSIVE_LOCK)) {
            m_handle = reinterpret_cast<qintptr>(file);
            m_error.clear();
            return Outcome::Taken;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION)
            break;
        QThread::msleep(10);
    }
    const DWORD error = GetLastError();
    CloseHandle(file);
    m_error = QStringLiteral("cannot lock the file (error %1)").arg(error);
    return error == ERROR_LOCK_VIOLATION ? Outcome::HeldElsewhere : Outcome::Failed;
}

bool PlayLock::write(const QByteArray &record)
{
    if (m_handle == -1)
        return false;
    HANDLE file = reinterpret_cast<HANDLE>(m_handle);
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
        return false;
    DWORD written = 0;
    return WriteFile(file, record.constData(), DWORD(record.size()), &written, nullptr)
        && qint64(written) == record.size();
}

void PlayLock::release()
{
    if (m_handle != -1) {
        // The record goes with the lock (see play_lock_linux.cpp).
        HANDLE file = reinterpret_cast<HANDLE>(m_handle);
        LARGE_INTEGER zero{};
        if (SetFilePointerEx(file, zero, nullptr, FILE_BEGIN))
            SetEndOfFile(file);
        CloseHandle(file);
    }
    m_handle = -1;
}

bool PlayLock::isTaken() const
{
    return m_handle != -1;
}

void PlayLock::shareWithChild(QProcess &) const
{
    // Windows releases a process's locks when it ends, whatever handles its children have:
    // the job below is what keeps the game from outliving its recorder.
}

void endChildWithThisProcess(QProcess &process)
{
    // One job for the process's life, never closed here: when this process ends, however it
    // ends, the system closes the handle and the job kills what it holds.
    static const HANDLE job = [] {
        HANDLE made = CreateJobObjectW(nullptr, nullptr);
        if (made) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        }
        return made;
    }();
    if (!job)
        return;
    QObject::connect(&process, &QProcess::started, &process, [&process] {
        HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(process.processId()));
        if (child) {
            AssignProcessToJobObject(job, child);
            CloseHandle(child);
        }
    });
}

void onEndRequest(QObject *, std::function<void()>)
{
}

bool playLockHeld(const QString &path, QByteArray *record)
{
    HANDLE file = openFile(path, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool free = lockByte(file, 0);
    if (free)
        unlockByte(file);
    if (!free && record) {
        record->resize(PlayLock::kMaxRecordBytes);
        DWORD read = 0;
        if (!ReadFile(file, record->data(), DWORD(PlayLock::kMaxRecordBytes), &read, nullptr))
            read = 0;
        record->resize(read);
    }
    CloseHandle(file);
    return !free;
}

} // namespace platform
