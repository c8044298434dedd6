// The launch request turned into the runner's environment, and the boot snapshot of that
// environment that the launcher leaves beside the runner ("kal-native.boot").
//
// The runner takes every setting from its environment. The environment starts as a copy of
// the launcher's own and every variable the launcher owns is then set or removed in a fixed
// order; anything else inherited passes through.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QVariantMap>

#include <functional>

class RunnerEnvironment
{
public:
    struct Inputs
    {
        QVariantMap request;              // the launch request composed by the UI
        QVariantMap mods;                 // the prepared mod environment (name -> value), applied last:
                                          // the preparation's hooks and the mods' own variables; any
                                          // launcher-owned name is left out (runner_environment_mods.h)
        QProcessEnvironment inherited;    // the launcher's own environment
        QVariantMap regional;             // the executable's regional registration; empty for the default build
        QString dataFolder;               // the launcher's data folder (texture-name list under "registros")
        QString iconPath;                 // the launcher's icon, passed when it exists
        QString cardPath;                 // the executable's current memory card
        // Applies the chosen graphics adapter (request key "gpu") to the environment.
        std::function<void(QProcessEnvironment &)> applyAdapter;
    };

    // The runner's complete environment for one start, without KAL_MENU_SETTINGS (the play's
    // menu-settings folder is set by the caller once it exists). May create the folders the
    // request names for captures and saves, and the data folder's "registros".
    static QProcessEnvironment build(const Inputs &inputs);

    // The snapshot's bytes: a header line, the executable's absolute path, then NAME=VALUE for
    // every VELKARN_, VE2R_ and KAL_ variable in name order, leaving out names and values that
    // hold a carriage return or line feed.
    static QByteArray bootSnapshot(const QString &elf, const QProcessEnvironment &environment);

    // Replaces "kal-native.boot" in the runner's folder atomically; the old file stays on failure.
    static bool writeBootSnapshot(const QString &runner, const QString &elf,
                                  const QProcessEnvironment &environment);

    // The values of the request, read the way the launcher reads them: a missing key gives
    // `fallback`; booleans by truth conversion, integers truncated or parsed from decimal text.
    static bool readBool(const QVariantMap &request, const QString &key, bool fallback);
    static int readInt(const QVariantMap &request, const QString &key, int fallback);
    static double readReal(const QVariantMap &request, const QString &key, double fallback);
    static QString readText(const QVariantMap &request, const QString &key, const QString &fallback = {});
};
