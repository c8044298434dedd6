// The play lock: an operating-system lock on one file, held by the process that runs a play,
// and by the children it hands it to, for as long as any of them lives. The lock belongs to the
// open file, not to the path, so it goes with its last holder however that ends: a crash or a
// kill never leaves it behind. The file itself
// stays and carries a short record of the play, written by the holder through the same handle;
// nobody may replace or delete it while it is held (a new file would be a second, free lock).
//
// Readers only test the lock and never take it, so looking cannot make a starting play fail.
// On Linux these are open-file-description locks (fcntl F_OFD_*): they conflict between two
// opens of the file even inside one process, and they last while any descriptor of the one
// open lives, in whichever process: that is how the game's runner comes to hold it too.
//
// The game must not outlive its recorder unseen. Both ties are used, each covering the other:
// - the runner ends with its recorder (`endChildWithThisProcess`: a parent-death signal on
//   Linux, a job that kills its processes when its last handle closes on Windows), so a
//   recorder killed mid-play takes its game with it;
// - the runner holds the recorder's locks (`shareWithChild`, Linux), so whatever survives the
//   recorder (a runner that was between its fork and the signal's set-up when the recorder
//   died, a process the runner started) is still seen as a play, and no launcher replaces the
//   card it writes. Windows drops a process's locks when it ends, shared handle or not.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;
class QProcess;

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
    /// Lets the lock go (closing the handle); the file stays. A child given the lock
    /// (shareWithChild) keeps holding it until it ends.
    void release();
    /// Before `process` starts: the child gets a handle of this open of the file, so the lock
    /// stays held while the child lives, even after this process has ended. Any child-process
    /// modifier set before runs first. Nothing on Windows (see above).
    void shareWithChild(QProcess &process) const;
    bool isTaken() const;
    QString errorString() const { return m_error; }

    /// Largest record a reader takes in.
    static constexpr qint64 kMaxRecordBytes = 65536;

private:
    qintptr m_handle = -1;
    QString m_error;
};

/// Before `process` starts: the child is killed when this process ends, however it ends (a
/// crash, SIGKILL). Where this process is already gone when the child sets this up, the child
/// ends at once instead of running the program. Any child-process modifier set before runs
/// first. On Linux the signal follows the thread that starts the child: start it from a thread
/// that lives as long as the process (the main thread).
void endChildWithThisProcess(QProcess &process);

/// Calls `handler` from the event loop of `context`'s thread each time this process is asked to
/// end (SIGTERM, SIGINT, SIGHUP on Linux), instead of ending at once: the recorder then ends its
/// play as a stop request does and records the end. Set once per process, before any child
/// starts (the children get the default handling back). Nothing on Windows, where the launcher
/// ends a play only through its stop request.
void onEndRequest(QObject *context, std::function<void()> handler);

/// Whether some open of the file at `path` holds its play lock right now. When it does and
/// `record` is given, *record receives the file's content (at most kMaxRecordBytes; empty while
/// the holder has not written it yet). A missing file is not held.
bool playLockHeld(const QString &path, QByteArray *record = nullptr);

} // namespace platform
