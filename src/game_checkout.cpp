#include "game_checkout.h"

#include "platform/pipeline.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>

#include <optional>

namespace {

// Folders examined upward from the launcher program: its own and five ancestors.
constexpr int kFoldersExamined = 6;
constexpr int kProbeLimitMs = 8000;

struct Candidate
{
    QString name;  // as started: the pipeline is given the name, the PATH resolves it
    QString path;  // absolute, for the mod tool
    int minor = -1; // Python 3.<minor>; -1 when it did not answer in time or is not Python 3
};

// The probe's answer for the PATH it was made with: probed once per process while the PATH
// stays the same (a process that changes its PATH gets a new probe).
QMutex probeMutex;
QList<Candidate> probed; // guarded by probeMutex
QByteArray probedPath;   // guarded by probeMutex
bool probeDone = false;  // guarded by probeMutex

QList<Candidate> runProbe()
{
    QList<Candidate> probed;
    static const QString kVersion = QStringLiteral(
        "import sys; print(sys.version_info[1] if sys.version_info[0] == 3 else -1)");
    for (const char *name : {"python3", "python", "py"}) {
        Candidate candidate{QString::fromLatin1(name), QStandardPaths::findExecutable(QString::fromLatin1(name))};
        if (candidate.path.isEmpty())
            continue;
        QProcess probe;
        probe.setProcessChannelMode(QProcess::SeparateChannels);
        probe.setStandardErrorFile(QProcess::nullDevice());
        probe.start(candidate.name, {QStringLiteral("-c"), kVersion});
        if (probe.waitForFinished(kProbeLimitMs) && probe.exitStatus() == QProcess::NormalExit
            && probe.exitCode() == 0) {
            bool ok = false;
            const int minor = QString::fromLatin1(probe.readAllStandardOutput()).trimmed().toInt(&ok);
            if (ok)
                candidate.minor = minor;
        } else {
            probe.kill();
            probe.waitForFinished(1000);
        }
        probed.append(candidate);
        // No later candidate is needed once one satisfies the strictest requirement.
        if (candidate.minor >= 12)
            break;
    }
    return probed;
}

// The probe's candidates for the current PATH, probing first when needed.
QList<Candidate> candidates()
{
    const QMutexLocker lock(&probeMutex);
    const QByteArray path = qgetenv("PATH");
    if (!probeDone || path != probedPath) {
        probed = runProbe();
        probedPath = path;
        probeDone = true;
    }
    return probed;
}

std::optional<Candidate> firstAtLeast(int minor)
{
    for (const Candidate &candidate : candidates()) {
        if (candidate.minor >= minor)
            return candidate;
    }
    return std::nullopt;
}

QString absolute(const QDir &dir)
{
    return QDir::fromNativeSeparators(dir.absolutePath());
}

// The session's repository folder: X for X/engine/runtime.toml found upward from `start`.
QString sessionRepositoryFrom(const QString &start)
{
    QDir dir(start);
    for (int i = 0; i < kFoldersExamined; ++i) {
        if (QFileInfo::exists(dir.filePath(QStringLiteral("engine/runtime.toml"))))
            return QDir::cleanPath(absolute(dir) + QStringLiteral("/engine/.."));
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    return QDir::cleanPath(QDir::currentPath() + QStringLiteral("/.."));
}

} // namespace

Checkout Checkout::find(const QString &programFolder)
{
    Checkout checkout;
    QDir dir(programFolder);
    checkout.m_root = absolute(dir);
    for (int i = 0; i < kFoldersExamined; ++i) {
        if (QFileInfo::exists(dir.filePath(QStringLiteral("games/kal1/game.toml")))) {
            checkout.m_root = absolute(dir);
            checkout.m_found = true;
            break;
        }
        if (!dir.cdUp())
            break;
    }
    checkout.m_sessionRepository = sessionRepositoryFrom(programFolder);
    return checkout;
}

Checkout Checkout::at(const QString &root)
{
    Checkout checkout;
    checkout.m_root = absolute(QDir(root));
    checkout.m_found = true;
    checkout.m_sessionRepository = QDir::cleanPath(checkout.m_root);
    return checkout;
}

QString Checkout::path(const QString &relative) const
{
    return m_root + QLatin1Char('/') + relative;
}

QString Checkout::gameToml() const
{
    return path(QStringLiteral("games/") + gameId() + QStringLiteral("/game.toml"));
}

QString Checkout::gameDataDir() const
{
    return path(QStringLiteral("data/") + gameId());
}

QString Checkout::modsDir() const
{
    return path(QStringLiteral("data/mods"));
}

QString Checkout::modTool() const
{
    return path(QStringLiteral("tools/mods/kal_mods_cli.py"));
}

QString Checkout::pipelineScript(const QString &name) const
{
    return path(QStringLiteral("tools/pipeline/") + name);
}

QString Checkout::discIdentifier() const
{
    return path(QStringLiteral("tools/disc/identify.py"));
}

QString Checkout::portablePython() const
{
    return path(platform::portablePythonPath());
}

QString Checkout::pipelinePython() const
{
    // The pipeline takes the portable interpreter whenever it is there: one that cannot run
    // shows as the identifier's start failure, which tells the player the tools are broken.
    const QFileInfo portable(portablePython());
    if (portable.exists())
        return portable.filePath();
    const std::optional<Candidate> found = firstAtLeast(12);
    return found ? found->name : QStringLiteral("python");
}

QString Checkout::modToolPython() const
{
    const QFileInfo portable(portablePython());
    if (portable.isFile() && portable.isExecutable())
        return portable.filePath();
    const std::optional<Candidate> found = firstAtLeast(11);
    return found ? found->path : QString();
}

bool Checkout::pythonProbed()
{
    const QMutexLocker lock(&probeMutex);
    return probeDone && probedPath == qgetenv("PATH");
}

void Checkout::probePython()
{
    candidates();
}
