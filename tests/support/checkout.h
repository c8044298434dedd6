// TestCheckout: lays out a temporary repository checkout of the game, with any subset of the
// files the launcher reads (game.toml, toolchains and tools, runtime sources, languages.json,
// a build directory whose CMakeCache.txt points at the checkout, the runner, marker files,
// regional registrations). Every path it returns uses forward slashes.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

class TestCheckout
{
public:
    // A new checkout in a fresh temporary folder (removed on destruction unless kept).
    TestCheckout();
    // A checkout laid out in an existing folder (the demo); nothing is removed.
    explicit TestCheckout(const QString &root);

    QString root() const { return m_root; }
    QString path(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }
    void keep() { m_dir.setAutoRemove(false); }

    // Writes bytes to a file below the root, creating folders; returns its absolute path.
    QString write(const QString &relative, const QByteArray &content);
    // The same, made executable.
    QString writeExecutable(const QString &relative, const QByteArray &content);

    // games/kal1/game.toml; extra text is appended verbatim (for example a [diagnostics] table).
    QString addGameToml(const QByteArray &extra = {});
    // tools/pipeline/toolchains.json with the given tools (name -> {dir, exe});
    // present=true also writes each tool file under data/_tools.
    void addToolchains(const QList<QPair<QString, QString>> &dirAndExe, bool present);
    // engine/runtime/PS2Recomp/CMakeLists.txt.
    void addRuntimeSources();
    // A build directory for the checkout: <buildRoot>[-clang]/CMakeCache.txt pointing at
    // engine/runtime/PS2Recomp and the runner file ve2rRuntime/<runner name>, and
    // data/build-root.txt naming buildRoot. Returns the runner's path. `runner` is the
    // runner's content (a script or a copied program); empty writes a placeholder.
    QString addBuild(const QString &buildRoot, const QByteArray &runner = {}, bool msvc = false);
    // A game executable that passes comprobarJuego: an ELF header whose 32-bit words fold to
    // Lanzador's expected fingerprint. `size` is rounded up to a multiple of four.
    static QByteArray validElf(int size = 4096);
    // A prepared disc: writes <folder>/SCUS_904.21 (validElf) and adds an entry to
    // data/kal1/languages.json with elf, language, label, quality. Returns the elf path.
    QString addLanguage(const QString &language, const QString &label,
                        const QString &quality = QStringLiteral("full"),
                        const QString &folder = {});
    // Adds extra top-level keys to languages.json (for example recompile_elf).
    void setLanguagesKey(const QString &key, const QJsonValue &value);

    // Stand-ins for the checkout's own programs (tests/support/standins).
    // The folder holding the stand-in pwsh; tests put it first on PATH.
    static QString standinBinDir();
    // Copies the stand-in build.ps1, update.ps1, toolchains.json and identify.py into the
    // checkout, as tests/support/standins/install_standins.sh does.
    void installStandins();
    // tools/standin.json: the behaviour the stand-ins choose (objects "build", "update",
    // "identify"; their keys are described at the top of each stand-in).
    void setStandinConfig(const QJsonObject &config);
    // The portable Python at data/_tools/python/bin/python3: a wrapper around the system's
    // python3. Returns its path.
    QString addPortablePython();
    // A stand-in disc image: the JSON description the stand-in identifier reads, a NUL and
    // some padding. Returns its absolute path.
    QString writeDiscImage(const QString &relative, const QJsonObject &description);

    // Regional builds. addRegionalBuild lays out a complete, valid regional build below
    // regional/<region>: a build directory with CMakeCache.txt and the runner
    // (ve2rRuntime/<runner name>), the extracted executable beside ".disc_layout", and a data
    // folder. It returns the registration entry (region, label, runner, elf, dataDir, framePc,
    // runner_sha256, elf_sha256, source, plus `extra`) for writeRegistrations.
    QJsonObject addRegionalBuild(const QString &region, const QString &label = {},
                                 const QJsonObject &extra = {});
    // Writes data/kal1/regional-builds.json owned by this checkout (schema 1, owner = root,
    // profile_sha256 of games/kal1/game.toml) with `builds`; `overrides` replaces top-level keys.
    void writeRegistrations(const QJsonArray &builds, const QJsonObject &overrides = {});
    // Lower-case hexadecimal SHA-256 of a file (computed here, independently of the launcher).
    static QString fileSha256(const QString &path);

private:
    void writeLanguages();

    QTemporaryDir m_dir;
    QString m_root;
    QJsonArray m_languages;
    QJsonObject m_languagesExtra;
};
