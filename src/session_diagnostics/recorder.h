// Recorder: kal-session's record mode. Runs the game's runner, logs its output with caps and
// rotation, turns tagged status lines into metrics and events, samples the runner and the
// machine, answers marker and stop requests, and writes the final state and summary.
// Single-threaded: everything happens on the event loop of SessionDiagnostics::run.
//
// The runner ends with the recorder (platform::endChildWithThisProcess) and holds the play
// locks it is handed (shareWithRunner), so a killed recorder never leaves a game that no
// launcher sees: either the game is gone, or its locks still say it runs.
#pragma once

#include "platform/output_pipe.h"
#include "platform/play_lock.h"
#include "platform/process_samples.h"
#include "redactor.h"
#include "runner_lines.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <optional>

class Recorder : public QObject
{
    Q_OBJECT
public:
    Recorder(const QString &folder, const QString &runner, const QString &elf,
             const QString &repository, QObject *parent = nullptr);
    ~Recorder() override;

    /// Before exec: the runner will hold `lock` too (platform::PlayLock::shareWithChild), so
    /// the lock lasts as long as the game, even past this process. The lock must outlive exec.
    void shareWithRunner(const platform::PlayLock &lock) { m_locks.append(&lock); }

    /// Opens the output files, records the machine and build facts, starts the runner and
    /// blocks until the session ends. Returns kal-session's exit code.
    int exec();

private:
    bool openOutputs();
    void describeMachine();
    qint64 readOutput(char *buffer, qint64 size);
    void drain(bool final);
    void line(QByteArrayView bytes, LineCut cut);
    void logLine(qint64 now, QByteArrayView utf8);
    void tagged(QByteArrayView tag, QByteArrayView utf8);
    void event(QJsonObject object);
    bool persist();
    void sample();
    void tick();
    // The player's stop (stop.request) or this process asked to end: the runner is asked to
    // end, and killed when it has not after a few seconds. Once.
    void requestStop();
    void started();
    void processError(QProcess::ProcessError error);
    void finish(int code, QProcess::ExitStatus status, const QString &forcedState);

    qint64 elapsed() const { return m_clock.elapsed(); }
    // Appends to an output file unless that would pass its cap (which marks the collection
    // truncated); a short write marks a write failure.
    void writeCapped(QFile &file, qint64 &size, const QByteArray &bytes, qint64 cap);
    void rotate();
    void flushLogs();
    void storeObservations();

    QString m_folder;
    QString m_runner;
    QString m_elf;
    QString m_repository;
    std::optional<Redactor> m_redactor;
    QJsonObject m_session;

    QList<const platform::PlayLock *> m_locks; // handed to the runner
    QProcess m_process;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QEventLoop m_loop;
    platform::OutputPipe m_pipe; // the runner's output, where the platform has a pipe of our own
    bool m_pipeAttached = false; // else it is read through QProcess
    RunnerLineSplitter m_lines;
    QByteArray m_runtimeBuffer; // runtime.log lines not yet written out
    QByteArray m_startupBuffer; // the same for startup.log
    QByteArray m_record;  // the same for a metrics record

    QFile m_runtime;
    QFile m_startup;
    QFile m_metrics;
    QFile m_events;
    qint64 m_runtimeSize = 0;
    qint64 m_startupSize = 0;
    qint64 m_metricsSize = 0;
    qint64 m_eventsSize = 0;

    qint64 m_lastOutputMs = 0;
    qint64 m_lastSampleMs = -1;
    std::optional<qint64> m_lastCpu100ns;
    qint64 m_lastCpuSampleMs = 0;
    qint64 m_warnings = 0;
    qint64 m_rotations = 0;
    bool m_stopRequested = false;
    bool m_finished = false;
    bool m_writeFailure = false;
    bool m_timingScopes = false;
    int m_exitCode = 1;
    platform::ProcessProbe m_probe;

    // Running aggregates over the tagged lines ("observations").
    struct Observations
    {
        bool any = false;
        bool fps = false;
        double fpsMin = 0, fpsMax = 0;
        qint64 fpsWindows = 0;
        bool frame = false;
        double intervalMax = 0, over100 = 0;
        bool audio = false;
        double audioMissing = 0, audioDropped = 0;
        bool miss = false;
        double missMax = 0;
    } m_observations;
};
