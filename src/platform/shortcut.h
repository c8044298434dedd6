// The launcher's shortcut in the desktop's program menu or on the desktop itself: a
// freedesktop entry (Kaldrith.desktop) here, a shell link (Kaldrith.lnk) on Windows.
#pragma once

#include <QString>

namespace platform {

enum class ShortcutPlace { Desktop, ProgramMenu };

// Writes a shortcut that starts `program` with the picture `icon`. An existing shortcut of
// that name (ours or the player's) is never replaced: false then, and on any failure.
bool writeShortcut(ShortcutPlace place, const QString &program, const QString &icon);

} // namespace platform
