// InstallerBackend: the launcher's view of the repository checkout it runs from: the
// checkout and build directory, the tools, the prepared discs, pipeline runs, disc
// identification, build-state probes and self-update. One per process, exposed as "installer".
// Everything runs on the GUI thread; long work runs in child processes.
#pragma once

#include "game_checkout.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThreadPool>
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
    // The build's state, read from the checkout on a worker thread by refreshState (asked for
    // by the window after its first frame, and again when a run ends and when the application
    // becomes active). Until the first read has arrived, `stateKnown` is false and the
    // properties hold their empty values.
    Q_PROPERTY(bool stateKnown READ stateKnown NOTIFY buildStateChanged)
    Q_PROPERTY(QVariantList languages READ languagesState NOTIFY buildStateChanged)
    Q_PROPERTY(QVariantMap environment READ environmentState NOTIFY buildStateChanged)
    Q_PROPERTY(bool pgoApplied READ pgoAppliedState NOTIFY buildStateChanged)
    Q_PROPERTY(bool needsRebuild READ needsRebuildState NOTIFY buildStateChanged)
    Q_PROPERTY(QVariantMap discScanReport READ discScanReportState NOTIFY buildStateChanged)
    Q_PROPERTY(bool hasPendingNativeCode READ pendingNativeCodeState NOTIFY buildStateChanged)
    // The current run, or the last one once it has ended: its step, the step's count and
    // status line, the log (capped to its last kLogLines lines) and how it ended.
    Q_PROPERTY(QString step READ step NOTIFY runStateChanged)
    Q_PROPERTY(int done READ done NOTIFY runStateChanged)
    Q_PROPERTY(int total READ total NOTIFY runStateChanged)
    Q_PROPERTY(QString status READ status NOTIFY runStateChanged)
    Q_PROPERTY(QStringList log READ log NOTIFY logChanged)
    // How it ended, by name for the window: "" (none yet, or going), "succeeded", "failed",
    // "cancelled", "scriptGone".
    Q_PROPERTY(QString ending READ ending NOTIFY runStateChanged)
    Q_PROPERTY(int exitCode READ exitCode NOTIFY runStateChanged)

public:
    /// Exit code of `finished` when the run failed and the pipeline script is no longer on disk
    /// (usually quarantined by an antivirus while it ran), or was missing at the start.
    static constexpr int kPipelineScriptGone = -2;
    /// Lines the run's log keeps.
    static constexpr int kLogLines = 400;

    /// How the current or last run ended.
    enum class RunEnd {
        None,       // no run yet, or one is going
        Succeeded,
        Failed,     // the script failed, or the pipeline could not start
        Cancelled,  // the player cancelled it
        ScriptGone, // failed, and the script is no longer on disk (kPipelineScriptGone)
    };
    Q_ENUM(RunEnd)

    /// A backend for `checkout`, found once at start-up (checkout.h).
    explicit InstallerBackend(const Checkout &checkout, QObject *parent = nullptr);
    /// A backend for the checkout at `repoRoot`, chosen by the caller: tests and tools that do
    /// not run from inside the checkout.
    explicit InstallerBackend(const QString &repoRoot, QObject *parent = nullptr);
    ~InstallerBackend() override;

    const Checkout &checkout() const { return m_checkout; }
    QString repoRoot() const { return m_repoRoot; }
    QString gameId() const { return m_gameId; }
    bool running() const { return m_pipeline != nullptr; }
    bool identifying() const { return m_identification != nullptr; }
    QString stages() const { return m_stages; }

    QVariantList languagesState() const;
    QVariantMap environmentState() const;
    bool pgoAppliedState() const;
    bool needsRebuildState() const;
    QVariantMap discScanReportState() const;
    bool pendingNativeCodeState() const;
    bool stateKnown() const { return m_stateRead; }
    /// Reads the build's state from the checkout again, off the GUI thread; buildStateRead
    /// follows, and buildStateChanged before it when something changed. A call while a read is
    /// going makes one more read after it.
    Q_INVOKABLE void refreshState();

    QString step() const { return m_step; }
    int done() const { return m_done; }
    int total() const { return m_total; }
    QString status() const { return m_status; }
    QStringList log() const { return m_log; }
    RunEnd runEnd() const { return m_runEnd; }
    QString ending() const;
    int exitCode() const { return m_exitCode; }

    /// tools, runtime, game, discs (bools); runtimeDir, runner, dataDir: fresh from disk.
    QVariantMap environment() const;
    /// The [diagnostics] frame_pc of games/<id>/game.toml when it is an unsigned 32-bit number.
    Q_INVOKABLE QString diagnosticsFramePc() const;
    /// The runner of a build directory configured from this checkout, or empty.
    Q_INVOKABLE QString runnerPath() const;
    Q_INVOKABLE void openRunnerFolder() const;
    /// The installation entries: prepared languages whose elf exists, then regional builds.
    QVariantList languages() const;
    Q_INVOKABLE bool firstPlayPrepared() const;
    bool hasPendingNativeCode() const;
    bool pgoApplied() const;
    Q_INVOKABLE int cpuThreads() const;
    Q_INVOKABLE bool cpuSupported() const;
    QVariantMap discScanReport() const;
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
    bool needsRebuild() const;

    /// The interpreter for the checkout's Python scripts (Checkout::pipelinePython).
    QString python() const { return m_checkout.pipelinePython(); }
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
    void buildStateChanged();
    void buildStateRead();
    void runStateChanged();
    void logChanged();

public slots:
    /// Parses the complete lines of the pipeline's output received so far.
    void readOutput();

public:
    /// Takes a piece of the pipeline's output, split anywhere: parses the lines it completes
    /// and keeps the rest for the next piece.
    void takeOutput(const QByteArray &bytes);
    /// At the end of a run: a last line without its line feed is passed on as a log line, as
    /// it came, not read as protocol.
    void flushOutput();

private:
    QString buildDirectory() const;
    QString readTrimmed(const QString &relative) const;
    void handleLine(const QByteArray &bytes);
    void pipelineFinished(QProcess *process, int exitCode, QProcess::ExitStatus status);
    void pipelineFailedToStart(QProcess *process);
    void concludeIdentification(QProcess *process, const QStringList &paths, bool failed);

    Checkout m_checkout;
    QString m_repoRoot;
    QString m_gameId;
    QProcess *m_pipeline = nullptr;
    QProcess *m_identification = nullptr;
    QByteArray m_pending;
    QString m_stages;
    QString m_scriptPath; // the pipeline script of the current run, captured at its start

    struct BuildState
    {
        QVariantList languages;
        QVariantMap environment;
        bool pgoApplied = false;
        bool needsRebuild = false;
        QVariantMap discScanReport;
        bool pendingNativeCode = false;
        bool operator==(const BuildState &) const = default;
    };
    BuildState readBuildState() const;
    void stateArrived(const BuildState &state);
    void appendLog(const QString &line);
    void endRun(RunEnd end, int exitCode);

    BuildState m_state;
    bool m_stateRead = false;
    bool m_reading = false;
    bool m_readAgain = false;
    QThreadPool m_reader; // one thread, for the build state's reads
    QString m_step;
    int m_done = 0;
    int m_total = 0;
    QString m_status;
    QStringList m_log;
    RunEnd m_runEnd = RunEnd::None;
    int m_exitCode = 0;
    bool m_cancelRequested = false;
};
