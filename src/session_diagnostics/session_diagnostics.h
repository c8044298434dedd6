// SessionDiagnostics: the session store, recorder, summary and archive export shared by
// kal-launcher and kal-session.
//
// A session root holds "latest.json" and sessions/<id>/ folders. The launcher creates a
// session, drops request files into it during play and reads its final metadata; kal-session
// fills it while the game runs. Every JSON and summary file is replaced atomically, so the two
// processes never see each other's half-written files. Nothing here throws.
#pragma once

#include "redactor.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <optional>

class SessionDiagnostics
{
public:
    SessionDiagnostics() = delete;

    /// kal-session's exit codes besides 0 (export copied, or the runner ended normally with 0),
    /// 1 (the runner failed, crashed or did not start), 2 (wrong arguments, invalid session,
    /// archive not made) and 3 (an output file could not be opened, archive not copied).
    /// The play ran, but its final state could not be saved (a full disk): it was not recorded.
    static constexpr int kExitNotRecorded = 4;
    /// Another recording of the same session root runs (it holds the play lock): nothing was
    /// started and the session was left as it was.
    static constexpr int kExitOtherPlay = 5;
    /// A play lock (the session root's or the card's) could not be taken for another reason
    /// than a play holding it (the path is a folder, the file system has no locks): nothing was
    /// started, since a play that no lock names could have its card replaced under it.
    static constexpr int kExitNoLock = 6;

    /// The report files of a session folder, in their fixed order (also the archive's order).
    static const QStringList &reportFiles();

    /// When create keeps only the ten newest finished sessions: before it returns, or never (the
    /// caller runs cleanUp itself, off its own thread).
    enum class CleanUp { Now, Later };
    /// Creates root/sessions/<id> with session.json in state "prepared" and the recorded subset of
    /// the launch settings, points latest.json at it and (CleanUp::Now) keeps only the ten newest
    /// finished sessions. Returns the new folder's absolute path, or an empty string.
    static QString create(const QString &root, const QVariantMap &settings, CleanUp when = CleanUp::Now);
    /// Keeps only the ten newest finished sessions of root. A session without a final state
    /// whose recorder is gone (neither the play lock's session nor `keep`, the session just
    /// created) gets its end recovered from its events, or else "crashed", written back once
    /// with "final_metadata_incomplete", and counts as finished. Any thread; returns early
    /// once *stop is true.
    static void cleanUp(const QString &root, const QString &keep = QString(),
                        const std::atomic<bool> *stop = nullptr);
    /// The folder named by root/latest.json when it is a valid session, else an empty string.
    static QString latest(const QString &root);
    /// Asks the recorder of a valid session to log a player marker; false if not written.
    static bool mark(const QString &folder, const QString &note);
    /// The session's metadata; when the recorder never wrote a final state, the final state is
    /// recovered from events.jsonl and "final_metadata_incomplete" is set (the file is unchanged;
    /// cleanUp writes it back once the recorder is gone).
    static QJsonObject sessionMetadata(const QString &folder);
    /// Writes summary.json and RESUMO.txt from the metadata (loaded when empty) and metrics.jsonl.
    static bool writeSummary(const QString &folder, const QJsonObject &metadata);
    /// Writes sessions/report-<folder name>-<8 hex>.zip beside the folder with every report file
    /// (reportEntries, then reportReadme with nothing left out); returns its path, or an empty
    /// string with the reason in *error (when given). `fullFolder` as for writeArchive.
    static QString exportZip(const QString &folder, QString *error = nullptr,
                             QString *fullFolder = nullptr);

    /// One entry of the report archive: its name and the bytes it holds.
    struct ReportEntry
    {
        QString name;
        QByteArray data;
    };
    /// The report files of a valid session as the archive holds them, in reportFiles order:
    /// the summary written afresh first, "session.json" as the final metadata, every other file
    /// that exists read through readLimited (4 MiB). False with the reason in *error (when
    /// given) for an invalid session, a summary that cannot be written, or a report file that
    /// is a symbolic or hard link, unreadable or too large. A summary that did not fit on its
    /// disk is said so, and *fullFolder (when given) receives the session folder.
    static bool reportEntries(const QString &folder, QList<ReportEntry> *entries,
                              QString *error = nullptr, QString *fullFolder = nullptr);
    /// The report files the player may leave out of an archive, by group: "runtime" for the
    /// runtime log and its rotations, "metrics" for metrics.jsonl; empty for the files that
    /// always go.
    static QString optionalGroup(const QString &name);
    /// The archive's README.txt: the fixed notes, then the files left out and the redaction
    /// tokens the other entries hold, by kind.
    static QByteArray reportReadme(const QStringList &leftOut, const Redactor::Counts &tokens);
    /// Writes the entries, in order, as a stored ZIP named like exportZip's beside the folder;
    /// returns its path, or an empty string with the reason in *error (when given). Nothing is
    /// left on disk on failure. When the archive did not fit on its disk, the reason says so and
    /// where, and *fullFolder (when given) receives the folder it was to be written in.
    static QString writeArchive(const QString &folder, const QList<ReportEntry> &entries,
                                QString *error = nullptr, QString *fullFolder = nullptr);
    /// kal-session's body: the command-line arguments after the program path → exit code.
    /// Needs a QCoreApplication; blocks in an event loop while recording. In record mode it
    /// holds the session root's play lock and the card's (cardLockPath of its KAL_MC0) for the
    /// whole recording and hands both to the runner, which ends with it; it returns
    /// kExitOtherPlay at once when another recording holds either, kExitNoLock when either
    /// cannot be taken at all.
    static int run(const QStringList &arguments);

    /// The play lock of a session root: "play.lock" in the root. kal-session holds it while it
    /// records a session of that root, so a launcher can tell whether a play runs, and which,
    /// even when it did not start it.
    static QString playLockPath(const QString &root);
    /// The record of the play that holds root's play lock: "id" (the session id), "session"
    /// (its folder), "menu" (the game's menu-settings folder, empty when it has none), "card"
    /// (the game's memory card, empty when it was given none), "elf",
    /// "runner", "pid" and "started_utc". No value when no play holds the lock; an empty object
    /// while the holder has not written its record yet, or when the record is unreadable.
    static std::optional<QJsonObject> runningPlay(const QString &root);
    /// The play lock of a memory card: "<card's file name>.lock" beside the card (its folder
    /// with links resolved, when it exists). The card belongs to a game folder, not to a data
    /// folder: launchers with other data folders (another XDG_DATA_HOME) share the card and
    /// see its play through this lock. Empty for an empty card path.
    static QString cardLockPath(const QString &card);
    /// runningPlay for the play that holds `card`'s lock: the same record.
    static std::optional<QJsonObject> cardInPlay(const QString &card);

    // Module internals, shared by the store, recorder, summary and export.

    /// Indented JSON through an atomic save file; refuses a symbolic-link target.
    static bool saveJson(const QString &path, const QJsonObject &object);
    /// The JSON object in a file; empty when missing, a symbolic link, above 1 MiB or not an object.
    static QJsonObject readJson(const QString &path);
    /// Not a symbolic link and its session.json has "schema" 1.
    static bool validSession(const QString &folder);
    /// SHA-256 of a file as 64 lowercase hex digits; empty when it cannot be read.
    static QString sha(const QString &path);
    /// Replaces the given paths (cleaned and canonical, longest first, in either separator, any
    /// case), user-profile folders, e-mail addresses, name@host forms, IP addresses and this
    /// machine's login and host names in text (Redactor).
    static QString redact(const QString &text, const QStringList &paths);

    /// Reads a regular file of at most `limit` bytes; false for symbolic links, files with more
    /// than one name (hard links), larger or unreadable files.
    static bool readLimited(const QString &path, qint64 limit, QByteArray *content);
    /// Writes bytes through an atomic save file; refuses a symbolic-link target.
    static bool saveBytes(const QString &path, const QByteArray &content);
    /// A session id for a UTC time: "yyyyMMdd-HHmmss-zzz-" and 8 random lowercase hex digits.
    static QString sessionId(const QDateTime &utc);
    /// Now in UTC as ISO 8601 with milliseconds.
    static QString utcNow();
    /// The low 32 bits of a code as lowercase hexadecimal.
    static QString hex32(qint64 code);
    /// True for "completed", "nonzero_exit", "crashed" and "failed_to_start".
    static bool finalState(const QString &state);
};
