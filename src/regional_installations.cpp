/*
 * Turns the checkout's regional-builds.json into a list of accepted regional builds. read accepts
 * the list only when its schema is 1, its owner is the same path as the root, and its
 * profile_sha256 matches the current games/<gameId>/game.toml. Each entry then passes through
 * excludedReason, whose first failing check becomes the message for reportExcluded. Accepted
 * entries become variant maps with derived language, card and saves fields. sha256 keeps a shared
 * fingerprint cache under cacheMutex, so repeated reads do not hash the runner and disc again.
 * forElf calls read again and picks the entry for one elf path.
 */
#include "regional_installations.h"

#include "launcher_log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

// Keyed by the exact path string passed to sha256. It is only touched while cacheMutex is held,
// because sha256 may run on several threads.
QHash<QString, RegionalInstallations::Cached> RegionalInstallations::cache;
quint64 RegionalInstallations::hashCount = 0;
QMutex RegionalInstallations::cacheMutex;

namespace {

// Added to every message about one excluded entry; the message about the whole list carries its
// own wording of the same hint.
const QString kRetryHint = QStringLiteral("Re-register it with tools/pipeline/register_region.py.");

// For example "C:\\a\\..\\b/" becomes "C:/b": the slashes are unified first so that cleanPath can
// fold ".." and drop the trailing slash.
QString normalised(const QString &path)
{
    QString slashes = path;
    slashes.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(slashes);
}

// The CMake home folder recorded in a cache file: the last CMAKE_HOME_DIRECTORY line wins.
QString cmakeHome(QFile &cache)
{
    // Reads from the file's current position to its end, so the caller must pass a freshly opened
    // file. An empty result means no such line, which samePath never treats as a match.
    static const QByteArray prefix("CMAKE_HOME_DIRECTORY:INTERNAL=");
    QString home;
    while (!cache.atEnd()) {
        const QByteArray line = cache.readLine().trimmed();
        if (line.startsWith(prefix))
            home = QString::fromUtf8(line.mid(prefix.size()));
    }
    return home;
}

// A frame address: an unsigned number (decimal, 0x hexadecimal or 0 octal), a multiple of
// four within the game's code area. The text goes to the runner as it is, so white space
// around the number (which toUInt would skip) makes it invalid.
bool validFramePc(const QString &text)
{
    if (text != text.trimmed())
        return false;
    bool ok = false;
    // Base 0 lets the prefix choose the base. "0x100004" is accepted, "0x100002" fails the
    // multiple-of-four test, and "0x2000000" is above the range. So the highest address accepted
    // is 0x1FFFFFC.
    const uint value = text.toUInt(&ok, 0);
    return ok && value % 4 == 0 && value >= 0x100000u && value <= 0x1FFFFFFu;
}

} // namespace

bool RegionalInstallations::samePath(const QString &a, const QString &b)
{
    // Empty never matches, so an entry or owner that lacks a path can never vouch for anything.
    if (a.isEmpty() || b.isEmpty())
        return false;
    return normalised(a).compare(normalised(b), Qt::CaseInsensitive) == 0;
}

QString RegionalInstallations::sha256(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    const QDateTime changed = info.metadataChangeTime();
    {
        // A cache hit needs the size, modification time and metadata-change time all unchanged;
        // any difference rehashes the file.
        const QMutexLocker lock(&cacheMutex);
        const auto found = cache.constFind(path);
        if (found != cache.cend() && found->size == size && found->modified == modified
            && found->changed == changed)
            return found->hash;
        // Counted before the file is opened, so an unreadable file still counts as a miss.
        ++hashCount;
    }

    // Hashed outside the lock: a second thread asking for the same new file hashes it too,
    // which costs time but gives the same answer.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // On a read error nothing is cached, and the empty result makes any later comparison with a
    // stored fingerprint fail.
    if (!hash.addData(&file))
        return {};
    const QString hex = QString::fromLatin1(hash.result().toHex());
    const QMutexLocker lock(&cacheMutex);
    cache.insert(path, Cached{size, modified, changed, hex});
    return hex;
}

quint64 RegionalInstallations::hashesComputed()
{
    const QMutexLocker lock(&cacheMutex);
    return hashCount;
}

QString RegionalInstallations::regionName(const QJsonObject &entry)
{
    // The label is preferred, then the region id, then a fixed text. Line breaks become spaces so
    // that each report stays one log line.
    QString name = entry.value(QStringLiteral("label")).toString().trimmed();
    if (name.isEmpty())
        name = entry.value(QStringLiteral("region")).toString().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("unnamed region");
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return name;
}

void RegionalInstallations::reportExcluded(const QString &root, const QString &gameId,
                                           const QString &message)
{
    launcherlog::reportOnce(root, gameId, QStringLiteral("regional builds"), message);
}

QString RegionalInstallations::excludedReason(const QJsonObject &entry, const QSet<QString> &accepted)
{
    const auto text = [&entry](const char *key) { return entry.value(QLatin1String(key)).toString(); };
    const QString region = text("region");
    // The cheap field checks come before hashing and disk reads. An entry missing its region stops
    // there, before any file is touched.
    if (region.isEmpty())
        return QStringLiteral("the entry has no region id");
    // Only accepted entries are in the set, so the first valid entry for a region wins. A rejected
    // earlier entry does not block a later one.
    if (accepted.contains(region))
        return QStringLiteral("duplicate registration for this region");

    const QString runner = text("runner");
    const QString elf = text("elf");
    // 64 is the length of a SHA-256 digest in hex. An unset key reads as empty here, which fails
    // every one of these tests.
    if (!QDir::isAbsolutePath(runner) || !QDir::isAbsolutePath(elf)
        || !QDir::isAbsolutePath(text("dataDir")) || !validFramePc(text("framePc"))
        || text("runner_sha256").size() != 64 || text("elf_sha256").size() != 64)
        return QStringLiteral("the registration is incomplete or has an invalid frame address");

    // The comparison is exact, so a stored fingerprint must be the same lower-case hex that sha256
    // returns.
    if (sha256(runner) != text("runner_sha256") || sha256(elf) != text("elf_sha256"))
        return QStringLiteral("the runner or disc no longer matches its registration (build fingerprint mismatch)");

    // For a runner at /b/build/bin/runner, this opens /b/build/bin/../CMakeCache.txt, which is
    // /b/build/CMakeCache.txt.
    QFile cacheFile(QFileInfo(runner).absolutePath() + QStringLiteral("/../CMakeCache.txt"));
    if (!cacheFile.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("the build directory is missing its CMake cache");
    if (!samePath(cmakeHome(cacheFile), text("source")))
        return QStringLiteral("the build directory does not belong to this checkout");

    if (!QFileInfo::exists(QFileInfo(elf).absolutePath() + QStringLiteral("/.disc_layout")))
        return QStringLiteral("the regional disc is not prepared (missing .disc_layout)");
    return {};
}

QVariantList RegionalInstallations::read(const QString &root, const QString &gameId)
{
    // Without a checkout there is no registration file: an empty root must not turn the
    // relative paths below into paths from the file system's root.
    if (root.isEmpty() || gameId.isEmpty())
        return {};
    QFile file(root + QStringLiteral("/data/") + gameId + QStringLiteral("/regional-builds.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file that is not valid JSON yields an empty object. Its schema then reads as 0, so the
    // list is rejected and reported rather than skipped silently.
    const QJsonObject top = QJsonDocument::fromJson(file.readAll()).object();

    // An empty fingerprint (no game profile) never vouches for the list.
    const QString profile = sha256(root + QStringLiteral("/games/") + gameId + QStringLiteral("/game.toml"));
    if (top.value(QStringLiteral("schema")).toInt() != 1
        || !samePath(top.value(QStringLiteral("owner")).toString(), root) || profile.isEmpty()
        || top.value(QStringLiteral("profile_sha256")).toString() != profile) {
        reportExcluded(root, gameId,
                       QStringLiteral("Regional builds were ignored: the registration list does not "
                                      "belong to this checkout, or games/%1/game.toml changed. "
                                      "Re-register the regional build with "
                                      "tools/pipeline/register_region.py.")
                           .arg(gameId));
        return {};
    }

    QVariantList records;
    QSet<QString> accepted;
    const QJsonArray builds = top.value(QStringLiteral("builds")).toArray();
    for (const QJsonValue &value : builds) {
        const QJsonObject entry = value.toObject();
        const QString reason = excludedReason(entry, accepted);
        const QString region = entry.value(QStringLiteral("region")).toString();
        if (!reason.isEmpty()) {
            // One report is one line of the log: line breaks in the region id become spaces,
            // as they do in the display name.
            QString shownRegion = region.isEmpty() ? QStringLiteral("no region id") : region;
            shownRegion.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            reportExcluded(root, gameId,
                           QStringLiteral("Regional build \"%1\" (%2) was excluded: %3. ")
                                   .arg(regionName(entry), shownRegion, reason)
                               + kRetryHint);
            continue;
        }
        // The whole entry is kept, and then the derived keys overwrite any keys of the same name.
        // For a dataDir of /d, the card becomes /d/Mcd001.ps2 and the saves folder /d/saves.
        QVariantMap record = entry.toVariantMap();
        const QString dataDir = entry.value(QStringLiteral("dataDir")).toString();
        record.insert(QStringLiteral("language"), QStringLiteral("region:") + region);
        record.insert(QStringLiteral("regional"), true);
        record.insert(QStringLiteral("card"), dataDir + QStringLiteral("/Mcd001.ps2"));
        record.insert(QStringLiteral("saves"), dataDir + QStringLiteral("/saves"));
        records.append(record);
        accepted.insert(region);
    }
    return records;
}

QVariantMap RegionalInstallations::forElf(const Checkout &checkout, const QString &elf)
{
    if (!checkout.found())
        return {};
    // The file is read and checked again on every call; only the hashing is saved by the cache.
    // The first matching record in registration order is returned.
    const QVariantList records = read(checkout.root(), checkout.gameId());
    for (const QVariant &record : records) {
        const QVariantMap map = record.toMap();
        if (samePath(map.value(QStringLiteral("elf")).toString(), elf))
            return map;
    }
    return {};
}
