/*
 * Reports each distinct message once per process: a mutex-guarded set filters repeats, then the
 * message goes to Qt's warning log and is appended, timestamped, to the game's launcher.log.
 */
#include "launcher_log.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace launcherlog {

void reportOnce(const QString &root, const QString &gameId, const QString &area,
                const QString &message)
{
    static QMutex mutex;
    static QSet<QString> reported;
    {
        QMutexLocker lock(&mutex);
        // Keyed on the message alone, so the same text under another area or game is skipped too.
        if (reported.contains(message))
            return;
        reported.insert(message);
    }
    qWarning().noquote() << area + QLatin1Char(':') << message;

    const QString logs = root + QStringLiteral("/data/") + gameId + QStringLiteral("/logs");
    QDir().mkpath(logs);
    QFile log(logs + QStringLiteral("/launcher.log"));
    // The message stays marked as reported even when the log cannot open, so it is never retried.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line = QDateTime::currentDateTime().toString(Qt::ISODate) + QStringLiteral("  ")
        + message + QLatin1Char('\n');
    log.write(line.toUtf8());
}

} // namespace launcherlog
