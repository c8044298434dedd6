// InstallerBackend: the launcher's view of the repository checkout it runs from: the
// checkout and build directory, the tools, the prepared discs, pipeline runs, disc
// identification, build-state probes and self-update. One per process, exposed as "installer".
// Everything runs on the GUI thread; long work runs in child processes.
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class InstallerBackend : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString repoRoot READ repoRoot CONSTANT)
    Q_PROPERTY(QString gameId READ gameId CONSTANT)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool identifying READ identifying NOTIFY identifyingChanged)
    Q_PROPERTY(QString stages READ stages NOTIFY runningChanged)

public:
    /// Exit code of `finished` when the run failed and the pipeline script is no longer on disk
    /// (usually quarantined by an antivirus while it ran), or was missing at the start.
    static constexpr int kPipelineScriptGone = -2;

    /// Finds the checkout: the program's folder or the nearest of five ancestors holding
    /// games/kal1/game.toml (else the program's folder).
    explicit InstallerBackend(QObject *parent = nullptr);
    /// A backend for the checkout at `repoRoot` (absolute), chosen by the caller: tests and
    /// tools that do not run from inside the checkout.
    explicit InstallerBackend(const QString &repoRoot, QObject *parent = nullptr);
    ~InstallerBackend() override;

    QString repoRoot() const { return m_repoRoot; }
    QString gameId() const { return m_gameId; }
    bool running() const { return m_pipeline != nullptr; }
    bool identifying() const { return m_identification != nullptr; }
    QString stages() const { return m_stages; }

    /// tools, runtime, game, discs (bools); runtimeDir, runner, dataDir: fresh from disk.
    Q_INVOKABLE QVariantMap environment() const;
    /// The [diagnostics] frame_pc of games/<id>/game.toml when it is an unsigned 32-bit number.
    Q_INVOKABLE QString diagnosticsFramePc() const;
    /// The runner of a build directory configured from this checkout, or empty.
    Q_INVOKABLE QString runnerPath() const;
    Q_INVOKABLE void openRunnerFolder() const;
    /// The installation entries: prepared languages whose elf exists, then regional builds.
    Q_INVOKABLE QVariantList languages() const;
    Q_INVOKABLE bool firstPlayPrepared() const;
    Q_INVOKABLE bool hasPendingNativeCode() const;
    Q_INVOKABLE bool pgoApplied() const;
    Q_INVOKABLE int cpuThreads() const;
    Q_INVOKABLE bool cpuSupported() const;
    Q_INVOKABLE QVariantMap discScanReport() const;
    Q_INVOKABLE QStringList loadingArt() const;
    Q_INVOKABLE QString recompileElf() const;
    /// Starts the disc identifier on `paths`; `identified` follows once. Ignored while a run or
    /// another identification is going, or without paths.
    Q_INVOKABLE void identify(const QStringList &paths);
    /// Starts a pipeline run of `stages`; false while a run or an identification is going.
    Q_INVOKABLE bool run(const QString &stages, const QVariantMap &options);
    /// Ends the running pipeline with every process it started; blocks until they are gone.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void openRequirementPage(const QString &which) const;
    /// Asks update.ps1 for the newest release; `updateChecked` answers.
    Q_INVOKABLE void checkUpdate();
    /// Starts update.ps1's apply detached and quits; false when refused or not started.
    Q_INVOKABLE bool applyUpdate(const QString &url, const QString &sha256, const QString &version);
    Q_INVOKABLE bool needsRebuild() const;

    /// The interpreter for the checkout's Python scripts: the portable Python, else a system
    /// Python 3.12 or newer found once per process, else "python".
    QString python() const;
    /// Every build tool listed in tools/pipeline/toolchains.json exists under data/_tools.
    bool toolsReady() const;
    /// data/build-root.txt, or the platform's default build root.
    QString buildRoot() const;

signals:
    void identified(const QVariantList &discs);
    void stepChanged(const QString &step);
    void progress(int done, int total);
    void statusText(const QString &text);
    void logLine(const QString &line);
    void finished(bool ok, int exitCode);
    void updateChecked(const QVariantMap &info);
    void runningChanged();
    void identifyingChanged();

public slots:
    /// Parses the complete lines of the pipeline's output received so far.
    void readOutput();

private:
    QString buildDirectory() const;
    QString readTrimmed(const QString &relative) const;
    void handleLine(const QByteArray &bytes);
    void pipelineFinished(QProcess *process, int exitCode, QProcess::ExitStatus status);
    void pipelineFailedToStart(QProcess *process);
    void concludeIdentification(QProcess *process, const QStringList &paths, bool failed);

    QString m_repoRoot;
    QString m_gameId;
    QProcess *m_pipeline = nullptr;
    QProcess *m_identification = nullptr;
    QByteArray m_pending;
    QString m_stages;
    QString m_scriptPath; // the pipeline script of the current run, captured at its start
};
