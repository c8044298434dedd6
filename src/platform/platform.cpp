/*
 * Answers per-platform questions (system name, program file name, capability flags, default build
 * root, login name, DNS domain, processor check, font families), with the platform chosen at
 * compile time so each function compiles to a single branch. The functions keep no state and do
 * not depend on one another, except that the Linux domain lookup tries the host name before
 * /etc/resolv.conf. The two font functions query QFontDatabase, which needs a QGuiApplication to
 * exist first.
 */
#include "platform.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSysInfo>

#include <iterator>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif
#if defined(_WIN32) && (defined(_M_X64) || defined(_M_IX86) || defined(__x86_64__) || defined(__i386__))
#include <intrin.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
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

Capabilities capabilities()
{
    // Flags left unset keep their false defaults, so each platform turns on only the two it
    // offers.
    Capabilities c;
#ifdef Q_OS_WIN
    c.profileGuidedBuild = true;
    c.adaptersByPreference = true;
#else
    c.systemBuildTools = true;
    c.xkbScanCodes = true;
#endif
    return c;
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
    // Reached only when the account database has no entry or no name; LOGNAME is read only when
    // USER is empty, and both empty give an empty name.
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("LOGNAME") : user;
#endif
}

QString machineDomain()
{
#ifdef Q_OS_WIN
    wchar_t buffer[256];
    // The capacity is passed in characters, and on success the call replaces it with the length
    // written without the terminator; a domain too long for the buffer makes the call fail and
    // yields an empty result.
    DWORD size = DWORD(std::size(buffer));
    if (!::GetComputerNameExW(ComputerNameDnsDomain, buffer, &size))
        return {};
    return QString::fromWCharArray(buffer, int(size));
#else
    const QString host = QSysInfo::machineHostName();
    // The dot must be neither first nor last: "box.lan" gives "lan", while ".lan" or "box." fall
    // through to the resolver file.
    if (const qsizetype dot = host.indexOf(QLatin1Char('.')); dot > 0 && dot + 1 < host.size())
        return host.mid(dot + 1);
    QFile resolver(QStringLiteral("/etc/resolv.conf"));
    // A file larger than 64 KiB is not parsed at all and gives no domain.
    if (!resolver.open(QIODevice::ReadOnly) || resolver.size() > 65536)
        return {};
    QString search;
    for (const QByteArray &raw : resolver.readAll().split('\n')) {
        const QList<QByteArray> words = raw.simplified().split(' ');
        if (words.size() < 2)
            continue;
        // A trailing dot marks an absolute name; "." alone is the root, no domain.
        QString name = QString::fromLatin1(words.at(1));
        while (name.endsWith(QLatin1Char('.')))
            name.chop(1);
        // A "domain" line wins wherever it appears, even after a "search" line; a search entry of
        // "." chops to empty, so a later search line can still replace it.
        if (words.first() == "domain")
            return name;
        if (words.first() == "search" && search.isEmpty())
            search = name;
    }
    return search;
#endif
}

bool processorSupportsGame()
{
#if defined(_WIN32) && (defined(_M_X64) || defined(_M_IX86) || defined(__x86_64__) || defined(__i386__))
    // CPUID leaf 1 (MSVC's and MinGW's <intrin.h> alike): ECX bit 20 is SSE4.2, bit 23 POPCNT.
    int registers[4] = {};
    __cpuid(registers, 0);
    // Leaf 0 returns the highest supported leaf in EAX; below 1, leaf 1 cannot be asked.
    if (registers[0] < 1)
        return false;
    __cpuid(registers, 1);
    const unsigned ecx = unsigned(registers[2]);
    return (ecx & (1u << 20)) != 0 && (ecx & (1u << 23)) != 0;
#elif defined(__x86_64__) || defined(__i386__)
    // Prepares the data that __builtin_cpu_supports reads, so the two tests below answer correctly
    // however early this runs.
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt");
#else
    return false; // the game is built for x86-64 only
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
