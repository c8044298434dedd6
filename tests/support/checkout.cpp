/*
 * Writes the files of a fake game checkout below one root folder, each helper putting one piece of
 * the launcher's expected layout in place through write(), which creates missing folders and
 * aborts the test on failure. Some helpers keep state: addLanguage and setLanguagesKey accumulate
 * entries in memory and rewrite the whole languages.json on every call. Regional builds are built
 * in two steps: addRegionalBuild returns one registration object per region, and
 * writeRegistrations then stores the collected array with hashes taken from the files on disk at
 * that moment.
 */
#include "checkout.h"

#include "build_config.h"
#include "platform/pipeline.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

TestCheckout::TestCheckout()
{
    // The canonical path resolves symbolic links in the temporary folder's path, so the root
    // matches the resolved paths the code under test may compute.
    m_root = QDir::fromNativeSeparators(QFileInfo(m_dir.path()).canonicalFilePath());
}

TestCheckout::TestCheckout(const QString &root)
{
    m_dir.setAutoRemove(false);
    // The folder is created first because canonicalFilePath returns an empty string for a path
    // that does not exist.
    QDir().mkpath(root);
    m_root = QDir::fromNativeSeparators(QFileInfo(root).canonicalFilePath());
}

QString TestCheckout::write(const QString &relative, const QByteArray &content)
{
    // An absolute path is written where it points, so helpers such as addBuild can place files
    // outside the checkout.
    const QString full = QFileInfo(relative).isAbsolute() ? relative : path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("TestCheckout: cannot write %s", qPrintable(full));
    file.write(content);
    return full;
}

QString TestCheckout::writeExecutable(const QString &relative, const QByteArray &content)
{
    const QString full = write(relative, content);
    QFile::setPermissions(full, QFile::permissions(full) | QFile::ExeOwner | QFile::ExeGroup
                                    | QFile::ExeOther);
    return full;
}

QString TestCheckout::addGameToml(const QByteArray &extra)
{
    return write(QStringLiteral("games/kal1/game.toml"),
                 QByteArray("[game]\nid = \"kal1\"\nname = \"Kaldrith\"\n") + extra);
}

void TestCheckout::addToolchains(const QList<QPair<QString, QString>> &dirAndExe, bool present)
{
    QJsonObject tools;
    int n = 0;
    for (const auto &[dir, exe] : dirAndExe) {
        // Keys are numbered in list order, tool0, tool1 and so on; with present false the tools
        // are only listed, and their files are missing.
        tools.insert(QStringLiteral("tool%1").arg(n++), QJsonObject{{"dir", dir}, {"exe", exe}});
        if (present)
            writeExecutable(QStringLiteral("data/_tools/%1/%2").arg(dir, exe), "tool\n");
    }
    write(QStringLiteral("tools/pipeline/toolchains.json"),
          QJsonDocument(QJsonObject{{"tools", tools}}).toJson());
}

void TestCheckout::addRuntimeSources()
{
    write(QStringLiteral("engine/runtime/PS2Recomp/CMakeLists.txt"),
          "cmake_minimum_required(VERSION 3.20)\nproject(PS2Recomp)\n");
}

QString TestCheckout::addBuild(const QString &buildRoot, const QByteArray &runner, bool msvc)
{
    write(QStringLiteral("data/build-root.txt"), buildRoot.toUtf8() + '\n');
    // Only an MSVC build records data/toolchain.txt; otherwise the build directory gets the
    // "-clang" suffix, e.g. buildRoot "/b" gives "/b-clang".
    if (msvc)
        write(QStringLiteral("data/toolchain.txt"), "msvc\n");
    const QString buildDir = msvc ? buildRoot : buildRoot + QStringLiteral("-clang");
    // CMAKE_HOME_DIRECTORY names this checkout's runtime sources, which makes the build directory
    // belong to this checkout.
    write(buildDir + QStringLiteral("/CMakeCache.txt"),
          "# This is the CMakeCache file.\nCMAKE_BUILD_TYPE:STRING=Release\n"
          "CMAKE_HOME_DIRECTORY:INTERNAL="
              + (m_root + QStringLiteral("/engine/runtime/PS2Recomp")).toUtf8() + "\n");
    return writeExecutable(buildDir + QStringLiteral("/ve2rRuntime/") + platform::runnerFile(),
                           runner.isEmpty() ? QByteArray("#!/bin/sh\nexit 0\n") : runner);
}

QByteArray TestCheckout::validElf(int size)
{
    // The size is rounded up to whole 32-bit words and never below 64 bytes: 10 becomes 64, 4097
    // becomes 4100.
    size = qMax(64, (size + 3) / 4 * 4);
    QByteArray bytes(size, '\0');
    bytes[0] = '\x7F';
    bytes[1] = 'E';
    bytes[2] = 'L';
    bytes[3] = 'F';
    // ELF identification bytes: class 2 is 64-bit, data 1 is little-endian, version 1 is the
    // current version.
    bytes[4] = 2;
    bytes[5] = 1;
    bytes[6] = 1;
    auto *p = reinterpret_cast<uchar *>(bytes.data());
    quint32 fold = 0;
    // XORs every little-endian word except the last, which the condition i + 4 < size leaves out.
    for (int i = 0; i + 4 < size; i += 4)
        fold ^= qFromLittleEndian<quint32>(p + i);
    // The last word is set to fold XOR the expected value, so the XOR of all words of the file
    // equals KAL_EXPECTED_ELF_FOLD.
    qToLittleEndian<quint32>(fold ^ quint32(KAL_EXPECTED_ELF_FOLD), p + size - 4);
    return bytes;
}

QString TestCheckout::addLanguage(const QString &language, const QString &label,
                                  const QString &quality, const QString &folder)
{
    // Without a folder each language gets its own disc folder, data/kal1/discs/<language>.
    const QString dir = folder.isEmpty() ? QStringLiteral("data/kal1/discs/") + language : folder;
    const QString elf = write(dir + QStringLiteral("/SCUS_904.21"), validElf());
    m_languages.append(QJsonObject{
        {"elf", elf},
        {"language", language},
        {"label", label},
        {"quality", quality},
    });
    writeLanguages();
    return elf;
}

void TestCheckout::setLanguagesKey(const QString &key, const QJsonValue &value)
{
    m_languagesExtra.insert(key, value);
    writeLanguages();
}

void TestCheckout::writeLanguages()
{
    // The extra keys are copied first, so a key named "languages" set through setLanguagesKey is
    // replaced by the list of entries.
    QJsonObject top = m_languagesExtra;
    top.insert(QStringLiteral("languages"), m_languages);
    write(QStringLiteral("data/kal1/languages.json"), QJsonDocument(top).toJson());
}

QString TestCheckout::standinBinDir()
{
    return QStringLiteral(KAL_TEST_SUPPORT_DIR "/standins/bin");
}

void TestCheckout::installStandins()
{
    const QString from = QStringLiteral(KAL_TEST_SUPPORT_DIR "/standins/");
    const auto copy = [&](const QString &name, const QString &to) {
        QFile file(from + name);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("TestCheckout: missing stand-in %s", qPrintable(name));
        writeExecutable(to, file.readAll());
    };
    copy(QStringLiteral("build.ps1"), QStringLiteral("tools/pipeline/build.ps1"));
    copy(QStringLiteral("update.ps1"), QStringLiteral("tools/pipeline/update.ps1"));
    copy(QStringLiteral("toolchains.json"), QStringLiteral("tools/pipeline/toolchains.json"));
    copy(QStringLiteral("identify.py"), QStringLiteral("tools/disc/identify.py"));
}

void TestCheckout::setStandinConfig(const QJsonObject &config)
{
    write(QStringLiteral("tools/standin.json"), QJsonDocument(config).toJson());
}

QString TestCheckout::addPortablePython()
{
    // Prefers the absolute system interpreter and otherwise leaves python3 to be found through
    // PATH when the wrapper runs.
    const QString system = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
        ? QStringLiteral("/usr/bin/python3")
        : QStringLiteral("python3");
    return writeExecutable(QStringLiteral("data/_tools/python/bin/python3"),
                           "#!/bin/sh\nexec " + system.toUtf8() + " \"$@\"\n");
}

QString TestCheckout::writeDiscImage(const QString &relative, const QJsonObject &description)
{
    // Compact JSON, then a NUL ending the text, then 4096 zero bytes of padding.
    QByteArray bytes = QJsonDocument(description).toJson(QJsonDocument::Compact);
    bytes.append('\0');
    bytes.append(QByteArray(4096, '\0'));
    return write(relative, bytes);
}

QString TestCheckout::fileSha256(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file yields an empty string rather than a hash.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    // toHex gives lower-case hexadecimal digits.
    return QString::fromLatin1(hash.result().toHex());
}

QJsonObject TestCheckout::addRegionalBuild(const QString &region, const QString &label,
                                           const QJsonObject &extra)
{
    const QString base = QStringLiteral("regional/") + region;
    const QString source = path(base + QStringLiteral("/source/PS2Recomp"));
    // The source folder is created empty; only the path recorded in CMakeCache.txt and the
    // registration refers to it.
    QDir().mkpath(source);
    write(base + QStringLiteral("/build/CMakeCache.txt"),
          "# This is the CMakeCache file.\nCMAKE_HOME_DIRECTORY:INTERNAL=" + source.toUtf8() + "\n");
    const QString runner = writeExecutable(base + QStringLiteral("/build/ve2rRuntime/") + platform::runnerFile(),
                                           "#!/bin/sh\necho regional runner " + region.toUtf8() + "\n");
    QByteArray elfBytes = validElf();
    elfBytes.append(region.toUtf8()); // a different executable per region
    const QString elf = write(base + QStringLiteral("/disc/SLES_000.00"), elfBytes);
    write(base + QStringLiteral("/disc/.disc_layout"), "SLES_000.00\n");
    const QString dataDir = path(base + QStringLiteral("/data"));
    QDir().mkpath(dataDir);

    QJsonObject entry{
        {"region", region},
        {"runner", runner},
        {"elf", elf},
        {"dataDir", dataDir},
        {"framePc", "0x1F0000"},
        {"runner_sha256", fileSha256(runner)},
        {"elf_sha256", fileSha256(elf)},
        {"source", source},
    };
    if (!label.isEmpty())
        entry.insert(QStringLiteral("label"), label);
    // Keys from `extra` are inserted last and replace any default with the same name.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

void TestCheckout::writeRegistrations(const QJsonArray &builds, const QJsonObject &overrides)
{
    QJsonObject top{
        {"schema", 1},
        {"owner", m_root},
        {"profile_sha256", fileSha256(path(QStringLiteral("games/kal1/game.toml")))},
        {"builds", builds},
    };
    // Overrides are applied after the defaults, so a test can replace schema, owner or the profile
    // hash.
    for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it)
        top.insert(it.key(), it.value());
    write(QStringLiteral("data/kal1/regional-builds.json"), QJsonDocument(top).toJson());
}
