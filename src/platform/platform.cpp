#include "platform.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

namespace platform {

QString systemName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

QString programFile(const QString &baseName)
{
#ifdef Q_OS_WIN
    return baseName + QStringLiteral(".exe");
#else
    return baseName;
#endif
}

QString defaultBuildRoot()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:/kal-build");
#else
    return QDir::fromNativeSeparators(QDir::homePath()) + QStringLiteral("/kal-build");
#endif
}

QString loginName()
{
#ifdef Q_OS_WIN
    return qEnvironmentVariable("USERNAME");
#else
    // The account database first: USER and LOGNAME are often unset in services and containers.
    if (const passwd *account = ::getpwuid(::geteuid()); account && account->pw_name)
        return QString::fromLocal8Bit(account->pw_name);
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("LOGNAME") : user;
#endif
}

bool processorSupportsGame()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt");
#elif defined(_M_X64)
    return true; // Windows builds check through IsProcessorFeaturePresent in the _win source.
#else
    return false;
#endif
}

QString titleFontFamily()
{
    const QString segoe = QStringLiteral("Segoe UI");
    if (QFontDatabase::hasFamily(segoe))
        return segoe;
    return QGuiApplication::font().family();
}

QString monospaceFontFamily()
{
    const QString consolas = QStringLiteral("Consolas");
    if (QFontDatabase::hasFamily(consolas))
        return consolas;
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

} // namespace platform
