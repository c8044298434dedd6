// Which environment variables a mod may set for the runner. Header only: the mod model (which
// refuses and reports) and RunnerEnvironment (which applies the mod environment last) share it
// without linking each other.
//
// A mod tunes the game through runner variables of its own; it cannot load code into the game
// (LD_PRELOAD, PATH and the like are not the runner's) nor touch a variable the launcher owns:
// one the launcher sets from the player's settings, removes on purpose, or derives from the
// installation (the memory card that the launcher's backups and restores act on, the hooks of
// the mod preparation itself, the diagnostics the session recorder relies on).
#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace modvariables {

/// The hooks the mod preparation itself hands to the runner (ModsModel's prepared environment):
/// the list of active mods, the file-override and patch tables with their statistics, traces and
/// logs, and the staged texture pack. Their values are the launcher's; a mod's plan never sets them.
inline const QStringList &preparationHooks()
{
    static const QStringList names = {
        QStringLiteral("KAL_ACTIVE_MODS"),     QStringLiteral("KAL_MOD_VFS_TABLE"),
        QStringLiteral("KAL_MOD_VFS_STATS"),   QStringLiteral("KAL_MOD_VFS_TRACE"),
        QStringLiteral("KAL_MOD_VFS_LOG"),     QStringLiteral("KAL_MOD_PATCH_TABLE"),
        QStringLiteral("KAL_MOD_PATCH_LOG"),   QStringLiteral("KAL_TEXTURE_PACK"),
    };
    return names;
}

/// Every runner variable the launcher sets, removes or derives: RunnerEnvironment::build's rows
/// (settings, removals of retired and diagnostic variables, the memory card, saves, disc image,
/// icon and save-slot assets), the play's menu-settings folder, and the preparation hooks.
inline const QSet<QString> &launcherOwned()
{
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char *name : {
                 "KAL_ANISO", "KAL_AUDIO_DEVICE", "KAL_AUDIO_MUTE", "KAL_AUDIO_STATS",
                 "KAL_AUDIO_VOLUME", "KAL_CANCELAR", "KAL_FAST_BOOT", "KAL_FRAME_DIAG",
                 "KAL_FX_NO_ADDITIVE3D", "KAL_FX_NO_SHADOWS", "KAL_FX_NO_TEXTURE_FILTER",
                 "KAL_GL_MAX_MINOR", "KAL_GS_ASYNC_SUBMIT", "KAL_GS_DEPTH_PER_ZBP",
                 "KAL_GS_EARLY_FINISH", "KAL_GS_FINISH_ASINCRONO", "KAL_GS_GPU_PROFILE",
                 "KAL_GS_HW_RING", "KAL_GS_HW_STATS", "KAL_GS_HW_TEXDUMP", "KAL_GS_STATE_CACHE",
                 "KAL_GS_TEXREUSE", "KAL_IOP_DRIFT", "KAL_ISO", "KAL_MC0", "KAL_MENU_SETTINGS",
                 "KAL_PERF_DIAG", "KAL_PERF_FRAME_PC", "KAL_PROGRESIVO", "KAL_QTE_AUTO",
                 "KAL_QTE_HOLD", "KAL_QTE_HOLD_HZ", "KAL_QTE_STICK", "KAL_SAVES_DIR",
                 "KAL_SAVE_ASSETS", "KAL_SCALER", "KAL_SHARPEN", "KAL_SKIP_FMV", "KAL_SYNC_DIAG",
                 "KAL_TEXTURE_PACK_MB", "KAL_TEXTURE_PACK_STATS", "KAL_TEX_PCSX2_NAMES",
                 "KAL_VU1N_DIAG", "KAL_VU1N_X64", "KAL_VU1X_INLINE", "KAL_VU1X_ONLY",
                 "KAL_VU1_CAPTURA", "KAL_VU1_CAPTURE_MISSES", "KAL_VU1_FAST", "KAL_WARP",
                 "VE2R_GS_COMPACT_QUEUE", "VE2R_GS_DIRECT_PRESENT", "VE2R_GS_ESCALA",
                 "VE2R_GS_ESCALA_DINAMICA", "VE2R_GS_HW_SCALE", "VE2R_GS_NITIDO",
                 "VE2R_GS_PIPELINE", "VE2R_GS_QUEUE_CHUNKS", "VE2R_GS_RENDERER", "VE2R_GS_RUN",
                 "VE2R_GS_RUN_STATE_FAST", "VE2R_GS_SHADER_CACHE_DIR", "VE2R_GS_WORKER",
                 "VELKARN_ALTO", "VELKARN_ANCHO", "VELKARN_ASPECTO", "VELKARN_DOV5_CONTROLS",
                 "VELKARN_ESC_SALIR", "VELKARN_FILTRO", "VELKARN_FPS_GOSTER", "VELKARN_FXAA",
                 "VELKARN_ICONO", "VELKARN_IDIOMA", "VELKARN_MANDO", "VELKARN_NITIDEZ",
                 "VELKARN_PANEL", "VELKARN_PANORAMICO", "VELKARN_PANTALLA", "VELKARN_TECLAS",
                 "VELKARN_TITULO", "VELKARN_TRUCOS", "VELKARN_VENTANA_FPS", "VELKARN_VSYNC"})
            set.insert(QString::fromLatin1(name));
        for (const QString &hook : preparationHooks())
            set.insert(hook);
        return set;
    }();
    return names;
}

/// A runner variable: KAL_, VE2R_ or VELKARN_ followed by upper-case letters, digits and "_".
inline bool isRunnerVariable(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A(?:KAL|VE2R|VELKARN)_[A-Z0-9_]+\\z"));
    return pattern.match(name).hasMatch();
}

/// Whether a mod may set or remove this variable: a runner variable the launcher does not own.
inline bool accepted(const QString &name)
{
    return isRunnerVariable(name) && !launcherOwned().contains(name);
}

} // namespace modvariables
