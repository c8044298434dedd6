/*
 * Builds a private, throwaway environment for fuzz targets and gives them small helpers.
 * initialise makes a temporary home (RAM-backed when /dev/shm is writable), points HOME, the XDG
 * folders and TMPDIR into it, silences Qt messages and creates the one QCoreApplication; the
 * folder is deleted at exit. sections splits a fuzz input into named parts at lines starting with
 * "--8<-- ", and section looks one up by name. home and freshScratch build on the path initialise
 * sets, so initialise must run first.
 */
#include "fuzz_support.h"

#include "build_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {

namespace {

QString privateHome;
QCoreApplication *application = nullptr;

// Installed before the application exists, so no Qt message reaches the output.
void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

void removeHome()
{
    if (!privateHome.isEmpty())
        QDir(privateHome).removeRecursively();
}

} // namespace

void initialise(int *argc, char ***argv)
{
    // A RAM-backed folder when there is one: every execution writes and deletes files.
    QByteArray pattern = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? "/dev/shm/kal-fuzz-XXXXXX"
                                                                               : "/tmp/kal-fuzz-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so from here on pattern holds the real folder's path.
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    privateHome = QString::fromLocal8Bit(pattern);
    std::atexit(removeHome);
    for (const char *folder : {"config", "data", "cache", "tmp", "scratch"})
        QDir().mkpath(privateHome + QLatin1Char('/') + QLatin1String(folder));
    // These are set before the QCoreApplication is created, so its standard locations resolve
    // inside the private home.
    qputenv("HOME", pattern);
    qputenv("XDG_CONFIG_HOME", pattern + "/config");
    qputenv("XDG_DATA_HOME", pattern + "/data");
    qputenv("XDG_CACHE_HOME", pattern + "/cache");
    qputenv("TMPDIR", pattern + "/tmp");
    qInstallMessageHandler(quiet);
    application = new QCoreApplication(*argc, *argv);
    QCoreApplication::setOrganizationName(QStringLiteral("kal-native-pc"));
    QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KAL_VERSION));
    // QCoreApplication takes the locale from the environment; numbers here are read as C reads them.
    std::setlocale(LC_NUMERIC, "C");
    // Aborts unless the settings path starts with the private home.
    require(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).startsWith(privateHome),
            "the settings store lies in the private home");
}

QString home()
{
    return privateHome;
}

QString freshScratch()
{
    const QString folder = privateHome + QStringLiteral("/scratch/run");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// Example: "--8<-- a\nxy\n--8<-- b\nz" gives a = "xy" and b = "z". Non-empty text before the first
// marker becomes a part with an empty name. Input with no marker is one unnamed part, and empty
// input gives no parts.
QList<Section> sections(const std::uint8_t *data, std::size_t size)
{
    static const QByteArray marker("--8<-- ");
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<Section> parts;
    Section current;
    qsizetype start = 0; // where the current section's content begins
    qsizetype at = 0;    // start of the line being looked at
    bool any = false;
    while (at <= input.size()) {
        if (QByteArrayView(input).sliced(at).startsWith(marker)) {
            // The content ends before the line feed that ends the previous line.
            const qsizetype end = at == 0 ? 0 : at - 1;
            // Skips the empty part before a marker on the very first line, while a named part with
            // empty content is still kept.
            if (any || end > start) {
                current.content = input.sliced(start, std::max<qsizetype>(end - start, 0));
                parts.append(current);
            }
            const qsizetype feed = input.indexOf('\n', at);
            const qsizetype nameEnd = feed < 0 ? input.size() : feed;
            current = Section{input.sliced(at + marker.size(), nameEnd - at - marker.size()), {}};
            any = true;
            start = feed < 0 ? input.size() : feed + 1;
            at = start;
            continue;
        }
        const qsizetype feed = input.indexOf('\n', at);
        if (feed < 0)
            break;
        at = feed + 1;
    }
    if (any || start < input.size()) {
        current.content = input.sliced(start);
        parts.append(current);
    }
    // fromRawData only borrows the fuzzer's buffer, so each part is copied before the buffer goes
    // away.
    for (Section &part : parts)
        part.content.detach(); // the input's bytes are only borrowed
    return parts;
}

// A missing name gives a null array, and a present but empty part gives a non-null empty one, so
// callers can tell the two apart.
QByteArray section(const QList<Section> &parts, const char *name)
{
    for (const Section &part : parts) {
        if (part.name == name)
            return part.content.isNull() ? QByteArray("") : part.content;
    }
    return {};
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray content = file.readAll();
    // With an empty file turned into a non-null empty array, a null result means only that the
    // file could not be opened.
    if (content.isNull())
        content = QByteArray("");
    return content;
}

void require(bool holds, const char *what, const QString &detail)
{
    if (holds)
        return;
    std::fprintf(stderr, "\n== property broken: %s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "== %s\n", detail.toUtf8().constData());
    std::fflush(stderr);
    // Aborting turns the broken property into a crash, after the message has been flushed.
    std::abort();
}

} // namespace fuzz
