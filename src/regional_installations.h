// RegionalInstallations: the registry of regional builds of the game. The checkout's
// registration tool writes data/<gameId>/regional-builds.json; the launcher only reads it,
// checks every entry against the checkout, the build's fingerprints and the files on disk, and
// reports each excluded entry once per run. A stateless service: static operations only, safe
// from any thread.
#pragma once

#include "game_checkout.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class RegionalInstallations
{
public:
    RegionalInstallations() = delete;

    /// The accepted regional builds registered in `root` for `gameId`, in registration order.
    static QVariantList read(const QString &root, const QString &gameId);
    /// The accepted record of `checkout` whose `elf` is the same path as `elf`; empty when the
    /// launcher runs outside a checkout.
    static QVariantMap forElf(const Checkout &checkout, const QString &elf);
    /// Both non-empty and equal once backslashes become slashes and the paths are cleaned,
    /// ignoring letter case.
    static bool samePath(const QString &a, const QString &b);
    /// Lower-case hexadecimal SHA-256 of a regular file; empty when it is none or unreadable.
    /// Cached per path while the size and both file times stay the same.
    static QString sha256(const QString &path);
    /// Writes `message` to the message log and to data/<gameId>/logs/launcher.log below
    /// `root`, once per process (launcher_log.h).
    static void reportExcluded(const QString &root, const QString &gameId, const QString &message);
    /// The display name of a registration entry for messages.
    static QString regionName(const QJsonObject &entry);

    /// How many files this process has fed to SHA-256 (cache misses), for tests and benchmarks.
    static quint64 hashesComputed();

private:
    struct Cached
    {
        qint64 size = -1;
        QDateTime modified;
        QDateTime changed;
        QString hash;
    };

    static QString excludedReason(const QJsonObject &entry, const QSet<QString> &accepted);

    // The fingerprint cache; the installer reads the build's state on a worker thread.
    static QHash<QString, Cached> cache;
    static quint64 hashCount;
    static QMutex cacheMutex;
};
