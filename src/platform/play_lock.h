// The play lock: an operating-system lock on one file, held by the process that runs a play for
// as long as it lives. The lock belongs to the open file, not to the path, so it goes with the
// process however the process ends: a crash or a kill never leaves it behind. The file itself
// stays and carries a short record of the play, written by the holder through the same handle;
// nobody may replace or delete it while it is held (a new file would be a second, free lock).
//
// Readers only test the lock and never take it, so looking cannot make a starting play fail.
// On Linux these are open-file-description locks (fcntl F_OFD_*): they are not handed to child
// processes, and they conflict between two opens of the file even inside one process.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

class PlayLock
{
public:
    enum class Outcome {
        Taken,         // this object holds the lock now
        HeldElsewhere, // another open of the file holds it
        Failed,        // the file could not be opened or locked (the reason is in errorString)
    };

    PlayLock() = default;
    ~PlayLock();
    PlayLock(const PlayLock &) = delete;
    PlayLock &operator=(const PlayLock &) = delete;

    /// Creates the file when missing and takes the lock without waiting.
    Outcome take(const QString &path);
    /// Replaces the file's content with `record` through the held handle; false when not held
    /// or not every byte was written.
    bool write(const QByteArray &record);
    /// Lets the lock go (closing the handle); the file stays.
    void release();
    bool isTaken() const;
    QString errorString() const { return m_error; }

    /// Largest record a reader takes in.
    static constexpr qint64 kMaxRecordBytes = 65536;

private:
    qintptr m_handle = -1;
    QString m_error;
};

/// Whether some open of the file at `path` holds its play lock right now. When it does and
/// `record` is given, *record receives the file's content (at most kMaxRecordBytes; empty while
/// the holder has not written it yet). A missing file is not held.
bool playLockHeld(const QString &path, QByteArray *record = nullptr);

} // namespace platform
