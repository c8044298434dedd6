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

private:
    void writeLanguages();

    QTemporaryDir m_dir;
    QString m_root;
    QJsonArray m_languages;
    QJsonObject m_languagesExtra;
};
