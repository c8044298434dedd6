// MenuSettings: takes in the settings the player changes in the running game's own menu.
//
// The game writes each change as a small JSON object into the play's menu-settings folder
// ("<n>.json", numbered in order). `consume` checks every file against a fixed whitelist,
// stores what it accepts in the launcher's settings (group "ajustes"), deletes the file and
// returns the accepted values; the UI calls it twice a second during the window's life.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

class MenuSettings
{
public:
    static constexpr qint64 kMaxFileBytes = 32770;
    static constexpr int kMaxFilesPerCall = 4096;

    // The accepted values of one change object, or an empty map when any member is unknown or
    // invalid (the whole object is then rejected). Key and controller maps are handed on as
    // compact JSON text.
    static QVariantMap validate(const QJsonObject &object);

    // Takes in the change files below `root` (one folder per play) in folder-name order and,
    // within a folder, in numeric order; stores and deletes each accepted file, leaves rejected
    // ones in place. Examines at most kMaxFilesPerCall files per call. Returns the accepted
    // values, later files overriding earlier ones.
    static QVariantMap consume(const QString &root);

    // Creates the folder of a new play below `root` ("yyyyMMddHHmmsszzz-<uuid>", UTC) and returns
    // its path, or empty on failure. The folders of earlier plays that have become empty are
    // removed first, so the number of folders `consume` lists does not grow with every play.
    static QString createPlayFolder(const QString &root);
};
