/*
 * Makes the Windows shortcut as a shell link to the program, placed in the desktop or program menu
 * folder and never written over an existing file of that name.
 */
#include "shortcut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

bool writeShortcut(ShortcutPlace place, const QString &program, const QString & /*icon*/)
{
    // The shell link carries the program's own icon.
    const QString folder = QStandardPaths::writableLocation(
        place == ShortcutPlace::Desktop ? QStandardPaths::DesktopLocation : QStandardPaths::ApplicationsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    const QString path = folder + QStringLiteral("/Kaldrith.lnk");
    // Any existing entry of this name, whether made here or by the player, leaves it untouched and
    // returns false.
    if (QFileInfo::exists(path))
        return false;
    return QFile::link(program, path);
}

} // namespace platform
