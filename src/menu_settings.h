// MenuSettings: takes in the settings the player changes in the running game's own menu.
//
// The game writes each change as a small JSON object into the play's menu-settings folder
// ("<n>.json", numbered in order). `consume` checks every file against a fixed whitelist,
// stores what it accepts in the launcher's settings (group "ajustes"), deletes the file and
// returns the accepted values; the UI calls it twice a second while a play runs, and once after.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

class MenuSettings
{
public:
    static constexpr qint64 kMaxFileBytes = 32770;
    static constexpr int kMaxFilesPerCall = 4096;
    // Bytes of change files read in one call (it runs on the GUI thread).
    static constexpr qint64 kMaxBytesPerCall = 2 * 1024 * 1024;
    // A rejected file at least this old (or dated this far ahead) is moved aside; a younger one
    // may still be being written and is examined again.
    static constexpr qint64 kRejectAfterMs = 2000;

    // The accepted values of one change object, or an empty map when any member is unknown or
    // invalid (the whole object is then rejected). Key and controller maps are handed on as
    // compact JSON text.
    static QVariantMap validate(const QJsonObject &object);

    // Takes in the change files below `root` (one folder per play) in folder-name order and,
    // within a folder, in numeric order; stores the accepted values (all of them or, when the
    // store cannot be written, none) and then deletes their files; moves settled rejected files
    // into the play's "rejected" folder. Examines at most kMaxFilesPerCall files and reads at
    // most kMaxBytesPerCall bytes per call. Returns the accepted values, later files overriding
    // earlier ones; empty when nothing was stored.
    // What a call has seen is remembered for the life of the process: a folder unchanged since
    // it was listed is not listed again, and a settled rejected file that cannot be moved aside
    // (or a taken one that cannot be deleted) is passed over from then on, at no cost, so the
    // files behind it are reached and later calls cost what is new. Safe to call from any
    // thread, one call at a time.
    static QVariantMap consume(const QString &root);

    // Creates the folder of a new play below `root` ("yyyyMMddHHmmsszzz-<uuid>", UTC) and returns
    // its path, or empty on failure. The folders of earlier plays that have become empty are
    // removed first, so the number of folders `consume` lists does not grow with every play;
    // `inUse`, the folder of a play still running, is never removed (the game may not have
    // written into it yet).
    static QString createPlayFolder(const QString &root, const QString &inUse = {});
};
