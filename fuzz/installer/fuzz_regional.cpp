// libFuzzer target: the regional registration file (a copy of which may come from another
// checkout, an older tool or a careless edit) and the game profile games/kal1/game.toml, as
// RegionalInstallations::read and InstallerBackend::diagnosticsFramePc read them.
//
// The world is the tests' checkout: TestCheckout lays out games/kal1/game.toml and two complete
// regional builds ("eu" and "jp", as addRegionalBuild makes them) once. Input: sections
// "regional-builds.json" (also the default section), "game.toml" and "CMakeCache.txt" (when
// given, it replaces the "eu" build's cache). Registration text may use placeholders that are
// replaced before it is written: @ROOT@ (the checkout), @PROFILE@ (SHA-256 of the game.toml
// being written) and @SHA:<path below the root>@ (SHA-256 of that file).
//
// What must hold, beside no crash or hang: every accepted record passes the registration checks
// (region set and unique, absolute paths, a frame address in range, fingerprints equal to the
// files' real SHA-256, the regional disc prepared) and carries the keys the rest of the launcher
// reads; nothing is accepted unless the list belongs to this checkout; every exclusion is one line
// of launcher.log; the frame address from game.toml is empty or an unsigned 32-bit number as
// written, without quotes or comment.
#include "checkout.h"
#include "fuzz_support.h"
#include "installer_backend.h"
#include "regional_installations.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {

TestCheckout *world = nullptr;
InstallerBackend *backend = nullptr;
QString cacheOriginal;
QByteArray cacheText;
qint64 clock = 0;

QString sha(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// Writes a file with a modification time of its own, so that the fingerprint cache (keyed by
// size and times, to the millisecond) sees every new content as new.
void place(const QString &path, const QByteArray &content)
{
    fuzz::require(fuzz::writeFile(path, content), "a world file is written", path);
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    ++clock;
    file.setFileTime(QDateTime::fromMSecsSinceEpoch(1700000000000 + clock), QFileDevice::FileModificationTime);
}

QByteArray substitute(QByteArray text, const QString &profile)
{
    text.replace("@ROOT@", world->root().toUtf8());
    text.replace("@PROFILE@", profile.toUtf8());
    static const QRegularExpression file(QStringLiteral("@SHA:([^@\"]{1,200})@"));
    QString decoded = QString::fromUtf8(text);
    if (!decoded.contains(QLatin1String("@SHA:")))
        return text;
    QRegularExpressionMatchIterator it = file.globalMatch(decoded);
    QList<QPair<QString, QString>> found;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        found.append({m.captured(0), sha(world->path(m.captured(1)))});
    }
    for (const auto &[placeholder, hash] : found)
        decoded.replace(placeholder, hash);
    return decoded.toUtf8();
}

bool validFramePc(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 0);
    return ok && value % 4 == 0 && value >= 0x100000u && value <= 0x1FFFFFFu;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialise(argc, argv);
    world = new TestCheckout(fuzz::home() + QStringLiteral("/checkout"));
    world->addGameToml();
    world->addRegionalBuild(QStringLiteral("eu"));
    world->addRegionalBuild(QStringLiteral("jp"), QStringLiteral("Japan"));
    cacheOriginal = world->path(QStringLiteral("regional/eu/build/CMakeCache.txt"));
    cacheText = fuzz::readFile(cacheOriginal);
    backend = new InstallerBackend(world->root());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<fuzz::Section> parts = fuzz::sections(data, size);
    QByteArray registrations = fuzz::section(parts, "regional-builds.json");
    if (registrations.isNull())
        registrations = fuzz::section(parts, "");
    const QByteArray toml = fuzz::section(parts, "game.toml");
    const QByteArray cache = fuzz::section(parts, "CMakeCache.txt");

    const QString tomlPath = world->path(QStringLiteral("games/kal1/game.toml"));
    place(tomlPath, toml.isNull() ? QByteArray("[game]\nid = \"kal1\"\nname = \"Kaldrith\"\n") : toml);
    place(cacheOriginal, cache.isNull() ? cacheText : substitute(cache, {}));
    const QString profile = sha(tomlPath);
    const QString listPath = world->path(QStringLiteral("data/kal1/regional-builds.json"));
    QFile::remove(listPath);
    if (!registrations.isNull())
        place(listPath, substitute(registrations, profile));
    const QString logs = world->path(QStringLiteral("data/kal1/logs"));
    QDir(logs).removeRecursively();

    const QVariantList records = RegionalInstallations::read(world->root(), QStringLiteral("kal1"));

    const QJsonObject top = QJsonDocument::fromJson(fuzz::readFile(listPath)).object();
    if (!records.isEmpty()) {
        fuzz::require(top.value(QLatin1String("profile_sha256")).toString() == profile,
                      "a list is only used with the game profile it was made for");
        fuzz::require(RegionalInstallations::samePath(top.value(QLatin1String("owner")).toString(), world->root()),
                      "a list is only used in the checkout that made it");
    }
    QSet<QString> regions;
    for (const QVariant &value : records) {
        const QVariantMap record = value.toMap();
        const auto text = [&record](const char *key) { return record.value(QLatin1String(key)).toString(); };
        const QString region = text("region");
        fuzz::require(!region.isEmpty() && !regions.contains(region), "regions are set and unique", region);
        regions.insert(region);
        for (const char *key : {"runner", "elf", "dataDir"})
            fuzz::require(QDir::isAbsolutePath(text(key)), "paths are absolute", QString::fromLatin1(key));
        fuzz::require(validFramePc(text("framePc")) && text("framePc") == text("framePc").trimmed(),
                      "the frame address is in range, as the runner gets it", text("framePc"));
        fuzz::require(sha(text("runner")) == text("runner_sha256") && sha(text("elf")) == text("elf_sha256"),
                      "the fingerprints are the files' own", text("runner"));
        fuzz::require(QFileInfo::exists(QFileInfo(text("elf")).absolutePath() + QStringLiteral("/.disc_layout")),
                      "the regional disc is prepared");
        fuzz::require(text("language") == QStringLiteral("region:") + region && record.value("regional").toBool()
                          && text("card") == text("dataDir") + QStringLiteral("/Mcd001.ps2")
                          && text("saves") == text("dataDir") + QStringLiteral("/saves"),
                      "a record carries the keys the launcher reads", region);
    }

    // Reports: one line each (a report already made in this process is not repeated).
    const QByteArray log = fuzz::readFile(logs + QStringLiteral("/launcher.log"));
    if (!log.isNull()) {
        const qsizetype lines = log.count('\n');
        const qsizetype builds = top.value(QLatin1String("builds")).toArray().size();
        fuzz::require(lines <= builds + 1, "every exclusion is one line of the log",
                      QString::fromUtf8(log.left(600)));
    }

    const QString framePc = backend->diagnosticsFramePc();
    if (!framePc.isEmpty()) {
        bool ok = false;
        framePc.toUInt(&ok, 0);
        fuzz::require(ok && framePc == framePc.trimmed() && !framePc.contains(QLatin1Char('"'))
                          && !framePc.contains(QLatin1Char('#')),
                      "the frame address is a number as written", framePc);
    }
    return 0;
}
