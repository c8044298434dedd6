// Files that must never be lost or block: whole-file replacement that either puts every byte on
// the disk or leaves the previous file as it was, and opening report files without blocking.
//
// Qt's QSaveFile can rename a file into place whose last buffered bytes never reached the disk
// (a short file fits the write buffer, so every write() "succeeds" and the failing flush inside
// commit() goes unnoticed). Every writer of a file a player or the launcher depends on goes
// through commitDurably or writeFileDurably instead of calling commit() itself.
#pragma once

#include <QByteArrayView>
#include <QString>

class QFile;
class QSaveFile;

namespace platform {

/// Finishes a save file the caller has written: flushes it and checks the flush, syncs it to the
/// disk, and commits only when every byte got there. On any failure the save file is cancelled,
/// the target stays as it was, and `error` (when given) receives the reason.
bool commitDurably(QSaveFile &file, QString *error = nullptr);

/// Replaces `path` by `content` through a save file finished by commitDurably.
bool writeFileDurably(const QString &path, QByteArrayView content, QString *error = nullptr);

/// Copies `source` to `destination`, which must not exist yet, through a save file finished by
/// commitDurably: the destination appears complete or not at all.
bool copyFileDurably(const QString &source, const QString &destination, QString *error = nullptr);

/// Makes `target` a second name of the existing regular file `existing` (a hard link), replacing
/// a file already at `target` in one step, and syncs the folder. False, with `target` untouched,
/// where the file system has no hard links or refuses one; the caller then writes a copy instead.
bool linkFile(const QString &existing, const QString &target, QString *error = nullptr);

/// A text that names the file behind `path` on its disk ("device:file"): two names of one file
/// (hard links) give the same text, different files different ones. Empty when it cannot be told.
QString fileIdentity(const QString &path);

/// Opens `path` for reading only when it is a regular file (not a link, FIFO, socket or device),
/// without ever blocking in the open. False when it is anything else or cannot be opened.
bool openRegularFileForReading(QFile &file, const QString &path);

/// The same, and only when the file has no other name (one hard link): a second name of a file
/// kept elsewhere is refused as a symbolic link is.
bool openSoleRegularFileForReading(QFile &file, const QString &path);

/// Opens `path` for writing from its start (created when missing, emptied when present) only when
/// it is, or becomes, a regular file; a link, FIFO, socket or device is refused without blocking.
bool openRegularFileForWriting(QFile &file, const QString &path);

/// True when `name` is the temporary file a save file leaves behind for `target` when its writer
/// is killed before committing ("<target>.XXXXXX").
bool isSaveFileLeftover(const QString &name, const QString &target);

} // namespace platform
