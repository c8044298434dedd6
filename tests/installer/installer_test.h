// Shared set-up of the installer tests: a private home and configuration, the stand-in pwsh
// first on PATH, and small waits on real processes.
#pragma once

#include "checkout.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

namespace installer_test {

// Call from initMain(): before the application object exists.
inline void isolateEnvironment()
{
    static QTemporaryDir home;
    const QByteArray path = home.path().toUtf8();
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/config");
    qputenv("XDG_DATA_HOME", path + "/data");
    qputenv("XDG_CACHE_HOME", path + "/cache");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KAL_STANDIN_PACE", "0");
    qputenv("PATH", TestCheckout::standinBinDir().toUtf8() + ':' + qgetenv("PATH"));
}

inline QJsonDocument readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll());
}

// Alive: the process exists and is not a zombie waiting to be collected.
inline bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && text.at(close + 2) != 'Z';
}

// Copies a program into `folder` (a copy, so that it finds its checkout from there).
inline QString placeProgram(const QString &program, const QString &folder)
{
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + QFileInfo(program).fileName();
    QFile::remove(target);
    QFile::copy(program, target);
    return target;
}

} // namespace installer_test
