// Which environment variables a mod may set for the runner. Header only: the mod model (which
// refuses and reports) and RunnerEnvironment (which applies the mod environment last) share it
// without linking each other.
//
// A mod tunes the game through the runner's own variables; it cannot load code into the game
// (LD_PRELOAD, PATH and the like are not the runner's) nor move what the launcher derives from
// the installation, such as the memory card that the launcher's backups and restores act on.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace modvariables {

/// The runner variables whose value the launcher derives from the installation and the player's
/// folders: the memory card, the saves folder, the per-play menu-settings folder, the texture-name
/// list in the session root, the vector-unit capture folder, the window icon, and the paths found
/// beside the game executable (its disc image and its save-slot assets).
inline const QStringList &launcherDerived()
{
    static const QStringList names = {
        QStringLiteral("KAL_MC0"),
        QStringLiteral("KAL_SAVES_DIR"),
        QStringLiteral("KAL_MENU_SETTINGS"),
        QStringLiteral("KAL_TEX_PCSX2_NAMES"),
        QStringLiteral("KAL_VU1_CAPTURA"),
        QStringLiteral("VELKARN_ICONO"),
        QStringLiteral("KAL_ISO"),
        QStringLiteral("KAL_SAVE_ASSETS"),
    };
    return names;
}

/// A runner variable: KAL_, VE2R_ or VELKARN_ followed by upper-case letters, digits and "_".
inline bool isRunnerVariable(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A(?:KAL|VE2R|VELKARN)_[A-Z0-9_]+\\z"));
    return pattern.match(name).hasMatch();
}

/// Whether a mod may set or remove this variable.
inline bool accepted(const QString &name)
{
    return isRunnerVariable(name) && !launcherDerived().contains(name);
}

} // namespace modvariables
