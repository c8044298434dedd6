/*
 * Answers the launcher's questions about its checkout from files on disk: where the build
 * directory is, whether its runner belongs to this checkout, which tools and prepared languages
 * exist, and which marker files are set. Each probe reads the disk again on every call.
 * refreshState gathers the probes into a BuildState on a one-thread pool. stateArrived takes that
 * result back on the object's thread through a queued call and emits buildStateChanged only on the
 * first read or when something differs. A refresh asked for during a read sets a flag that starts
 * exactly one more read when the current one arrives.
 */
#include "installer_backend.h"

#include "platform/pipeline.h"
#include "platform/platform.h"
#include "regional_installations.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUrl>

namespace {

// Backslashes become forward slashes, so a path read from a text file matches the ones built here
// with '/'; for example "C:\b" becomes "C:/b".
QString withSlashes(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// Gives an empty object when the file cannot be opened or does not hold a JSON object, so callers
// see missing keys rather than an error.
QJsonObject readJsonObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

InstallerBackend::InstallerBackend(const Checkout &checkout, QObject *parent)
    : QObject(parent), m_checkout(checkout), m_repoRoot(checkout.root()), m_gameId(checkout.gameId())
{
    // One thread, so two build-state reads never run side by side; m_reading and m_readAgain keep
    // at most one queued behind it.
    m_reader.setMaxThreadCount(1);
    // Files may have changed while the player was in another program (a build by hand, a
    // deleted folder): the state is read again when the application comes back.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Skipped while a pipeline runs and before the first read has arrived, so the first
            // read stays with whoever asked for it.
            if (state == Qt::ApplicationActive && !running() && m_stateRead)
                refreshState();
        });
    }
}

InstallerBackend::InstallerBackend(const QString &repoRoot, QObject *parent)
    : InstallerBackend(Checkout::at(repoRoot), parent)
{
}

InstallerBackend::~InstallerBackend()
{
    // The worker lambda uses `this`, so any read still going must end before the members it reads
    // are destroyed.
    m_reader.waitForDone();
}

QString InstallerBackend::readTrimmed(const QString &relative) const
{
    // A missing or unreadable file gives an empty string, which callers treat as "not set".
    QFile file(m_repoRoot + QLatin1Char('/') + relative);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString InstallerBackend::buildRoot() const
{
    const QString text = readTrimmed(QStringLiteral("data/build-root.txt"));
    return text.isEmpty() ? platform::defaultBuildRoot() : withSlashes(text);
}

QString InstallerBackend::buildDirectory() const
{
    // Only the exact word "msvc" selects the MSVC build; anything else is the clang build.
    const bool msvc = readTrimmed(QStringLiteral("data/toolchain.txt")) == QLatin1String("msvc");
    // For example, a build root of "C:/b" with a toolchain file reading anything but "msvc" (or no
    // file) gives "C:/b-clang".
    return msvc ? buildRoot() : buildRoot() + QStringLiteral("-clang");
}

QString InstallerBackend::runnerPath() const
{
    const QString buildDir = buildDirectory();
    QFile cache(buildDir + QStringLiteral("/CMakeCache.txt"));
    if (!cache.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    static const QByteArray prefix("CMAKE_HOME_DIRECTORY:INTERNAL=");
    QString configured;
    // The loop does not stop at a match, so the last CMAKE_HOME_DIRECTORY line in the cache wins.
    while (!cache.atEnd()) {
        const QByteArray line = cache.readLine().trimmed();
        if (line.startsWith(prefix))
            configured = QDir::cleanPath(withSlashes(QString::fromUtf8(line.mid(prefix.size()))));
    }
    // A build directory configured from another checkout counts as no build at all.
    const QString expected = QDir::cleanPath(m_repoRoot + QStringLiteral("/engine/runtime/PS2Recomp"));
    // The comparison ignores case, so paths differing only in drive-letter case still match.
    if (configured.isEmpty() || configured.compare(expected, Qt::CaseInsensitive) != 0)
        return {};
    // Even a matching cache counts for nothing until the runner file itself exists under
    // ve2rRuntime.
    const QString runner = buildDir + QStringLiteral("/ve2rRuntime/") + platform::runnerFile();
    return QFileInfo::exists(runner) ? runner : QString();
}

bool InstallerBackend::toolsReady() const
{
    QFile file(m_repoRoot + QStringLiteral("/tools/pipeline/toolchains.json"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A missing or non-object "tools" value leaves this empty, and an empty tool list counts as
    // not ready.
    const QJsonObject tools = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("tools")).toObject();
    if (tools.isEmpty())
        return false;
    for (auto it = tools.constBegin(); it != tools.constEnd(); ++it) {
        const QJsonObject tool = it.value().toObject();
        const QString path = m_repoRoot + QStringLiteral("/data/_tools/")
            + tool.value(QStringLiteral("dir")).toString() + QLatin1Char('/')
            + tool.value(QStringLiteral("exe")).toString();
        if (!QFileInfo::exists(path))
            return false;
    }
    return true;
}

QVariantMap InstallerBackend::environment() const
{
    const QString runner = runnerPath();
    // runnerPath is computed once here and feeds both the "game" flag and the "runner" path.
    return {
        {QStringLiteral("tools"), toolsReady()},
        {QStringLiteral("runtime"),
         QFileInfo::exists(m_repoRoot + QStringLiteral("/engine/runtime/PS2Recomp/CMakeLists.txt"))},
        {QStringLiteral("game"), !runner.isEmpty()},
        {QStringLiteral("discs"), !languages().isEmpty()},
        {QStringLiteral("runtimeDir"), m_repoRoot + QStringLiteral("/engine/runtime")},
        {QStringLiteral("runner"), runner},
        {QStringLiteral("dataDir"), m_repoRoot + QStringLiteral("/data")},
    };
}

QVariantList InstallerBackend::languages() const
{
    QVariantList entries;
    const QJsonObject inventory = readJsonObject(m_repoRoot + QStringLiteral("/data/") + m_gameId
                                                 + QStringLiteral("/languages.json"));
    const QJsonArray prepared = inventory.value(QStringLiteral("languages")).toArray();
    QString runner;
    // The runner is looked up lazily: only when some language's elf exists, and then at most once
    // for the whole list.
    bool runnerKnown = false;
    for (const QJsonValue &value : prepared) {
        const QJsonObject language = value.toObject();
        const QString elf = language.value(QStringLiteral("elf")).toString();
        // Languages with no elf path, or whose elf is gone from disk, are left out.
        if (elf.isEmpty() || !QFileInfo::exists(elf))
            continue;
        if (!runnerKnown) {
            runner = runnerPath();
            runnerKnown = true;
        }
        QVariantMap entry = language.toVariantMap();
        entry.insert(QStringLiteral("runner"), runner);
        entries.append(entry);
    }
    // Regional builds come after every prepared language.
    entries.append(RegionalInstallations::read(m_repoRoot, m_gameId));
    return entries;
}

QString InstallerBackend::diagnosticsFramePc() const
{
    QFile file(m_checkout.gameToml());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads only as much TOML as needed: text after the first '#' is dropped, a section header
    // switches the section, and only frame_pc inside [diagnostics] counts.
    const QList<QByteArray> lines = file.readAll().split('\n');
    bool inDiagnostics = false;
    for (const QByteArray &bytes : lines) {
        QString line = QString::fromUtf8(bytes);
        const qsizetype comment = line.indexOf(QLatin1Char('#'));
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other header, such as "[game]", ends the diagnostics section.
            inDiagnostics = line == QLatin1String("[diagnostics]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inDiagnostics || equals < 0 || line.left(equals).trimmed() != QLatin1String("frame_pc"))
            continue;
        // Quotes go before the trim, so spaces inside them do not reach the result.
        const QString value = line.mid(equals + 1).remove(QLatin1Char('"')).trimmed();
        bool ok = false;
        // Base 0 lets the prefix decide: "0x" reads hex, a leading "0" reads octal, anything else
        // reads decimal; text that is not a number or that needs more than 32 bits fails. The
        // first frame_pc found decides, even when it fails.
        value.toUInt(&ok, 0);
        return ok ? value : QString();
    }
    return {};
}

int InstallerBackend::cpuThreads() const
{
    return QThread::idealThreadCount();
}

bool InstallerBackend::cpuSupported() const
{
    return platform::processorSupportsGame();
}

// The build's state as the window sees it, read on the worker thread by refreshState.

InstallerBackend::BuildState InstallerBackend::readBuildState() const
{
    // Runs on the worker thread; each probe reads the disk, so the result is one snapshot taken
    // over these calls.
    BuildState state;
    state.languages = languages();
    state.environment = environment();
    state.pgoApplied = pgoApplied();
    state.needsRebuild = needsRebuild();
    state.discScanReport = discScanReport();
    state.pendingNativeCode = hasPendingNativeCode();
    return state;
}

void InstallerBackend::refreshState()
{
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    // The reader only reads files and this object's fixed paths; the destructor waits for it.
    m_reader.start([this] {
        const BuildState state = readBuildState();
        QMetaObject::invokeMethod(this, [this, state] { stateArrived(state); }, Qt::QueuedConnection);
    });
}

void InstallerBackend::stateArrived(const BuildState &state)
{
    m_reading = false;
    // The first arrival always emits, even when it equals the default-constructed state, so
    // stateKnown flips once.
    const bool first = !m_stateRead;
    m_stateRead = true;
    if (first || !(state == m_state)) {
        m_state = state;
        emit buildStateChanged();
    }
    // Emitted on every arrival, changed or not, so callers waiting for a read finish.
    emit buildStateRead();
    // The pending request starts only after m_reading was cleared above; otherwise it would just
    // set the flag again.
    if (m_readAgain) {
        m_readAgain = false;
        refreshState();
    }
}

QVariantList InstallerBackend::languagesState() const { return m_state.languages; }
QVariantMap InstallerBackend::environmentState() const { return m_state.environment; }
bool InstallerBackend::pgoAppliedState() const { return m_state.pgoApplied; }
bool InstallerBackend::needsRebuildState() const { return m_state.needsRebuild; }
QVariantMap InstallerBackend::discScanReportState() const { return m_state.discScanReport; }
bool InstallerBackend::pendingNativeCodeState() const { return m_state.pendingNativeCode; }

// Build-state probes: each answered from marker files on every call.

bool InstallerBackend::firstPlayPrepared() const
{
    return QFileInfo::exists(m_repoRoot + QStringLiteral("/data/") + m_gameId + QStringLiteral("/native.stamp"));
}

bool InstallerBackend::hasPendingNativeCode() const
{
    const QString gameData = m_repoRoot + QStringLiteral("/data/") + m_gameId;
    const QFileInfo stamp(gameData + QStringLiteral("/native.stamp"));
    // Without a stamp the time is invalid, and any capture file then counts as pending.
    const QDateTime compiled = stamp.exists() ? stamp.lastModified() : QDateTime();
    const QFileInfoList captured = QDir(gameData + QStringLiteral("/vu1_capture"))
                                       .entryInfoList({QStringLiteral("*.bin"), QStringLiteral("vu1n_heads_seen.txt")},
                                                      QDir::Files, QDir::Unsorted);
    for (const QFileInfo &file : captured) {
        // For example, a stamp written at 10:00 and a .bin file written at 10:05 give true.
        if (!compiled.isValid() || file.lastModified() > compiled)
            return true;
    }
    return false;
}

QVariantMap InstallerBackend::discScanReport() const
{
    // A missing or unreadable report gives an empty map.
    return readJsonObject(m_repoRoot + QStringLiteral("/data/") + m_gameId
                          + QStringLiteral("/vu1_capture/disc-report.json"))
        .toVariantMap();
}

QStringList InstallerBackend::loadingArt() const
{
    QStringList urls;
    const QFileInfoList pictures = QDir(m_repoRoot + QStringLiteral("/data/") + m_gameId + QStringLiteral("/loading"))
                                       .entryInfoList({QStringLiteral("*.png"), QStringLiteral("*.jpg"),
                                                       QStringLiteral("*.jpeg"), QStringLiteral("*.webp")},
                                                      QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &picture : pictures)
        urls.append(QUrl::fromLocalFile(picture.absoluteFilePath()).toString());
    return urls;
}

QString InstallerBackend::recompileElf() const
{
    return readJsonObject(m_repoRoot + QStringLiteral("/data/") + m_gameId + QStringLiteral("/languages.json"))
        .value(QStringLiteral("recompile_elf"))
        .toString();
}

bool InstallerBackend::pgoApplied() const
{
    const QString runner = runnerPath();
    // The pgo-stale.txt marker overrides whatever the cache says.
    if (runner.isEmpty() || QFileInfo::exists(m_repoRoot + QStringLiteral("/data/pgo-stale.txt")))
        return false;
    // The cache sits one folder above the runner's folder, in the build directory.
    QFile cache(QFileInfo(runner).absolutePath() + QStringLiteral("/../CMakeCache.txt"));
    if (!cache.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = cache.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // The line must start with the CMAKE_CXX_FLAGS key; the profile flag may appear anywhere
        // after it.
        if (line.startsWith("CMAKE_CXX_FLAGS:") && line.contains("-fprofile-instr-use="))
            return true;
    }
    return false;
}

bool InstallerBackend::needsRebuild() const
{
    return QFileInfo::exists(m_repoRoot + QStringLiteral("/data/needs-rebuild.txt"));
}

void InstallerBackend::openRunnerFolder() const
{
    const QString runner = runnerPath();
    // Nothing is opened when there is no runner for this checkout.
    if (!runner.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(runner).absolutePath()));
}

void InstallerBackend::openRequirementPage(const QString &which) const
{
    static const QHash<QString, QString> pages{
        {QStringLiteral("git"), QStringLiteral("https://git-scm.com/download/win")},
        {QStringLiteral("python"), QStringLiteral("https://www.python.org/downloads/windows/")},
    };
    // An unknown key gives an empty string, so nothing is opened.
    const QString page = pages.value(which);
    if (!page.isEmpty())
        QDesktopServices::openUrl(QUrl(page));
}
