// kal-session's recorder and its command line (SessionDiagnostics::run).
#include "recorder.h"

#include "platform/files.h"
#include "platform/play_lock.h"
#include "runtime_values.h"
#include "session_diagnostics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <charconv>
#include <type_traits>
#include <cstdio>
#include <cstring>

namespace {

// Each read of the runner's output takes at most this many bytes into drain's stack buffer, so an
// ordinary drain takes at most 16 × 16384 = 256 KiB before it returns to the event loop.
constexpr qint64 readChunk = 16384;
constexpr qsizetype flushThreshold = 65536; // log bytes gathered before a write between ticks
constexpr int readsPerDrain = 16;
constexpr int finalReads = 4096; // 64 MiB
constexpr qint64 gatherBelow = 65536; // a wake-up that found less waits gatherMs before the next
constexpr int gatherMs = 50;
constexpr qint64 runtimeCap = 4194304;
// startup.log never rotates: it keeps only the lines that still fit within the first 256 KiB, and
// drops every later line that does not.
constexpr qint64 startupCap = 262144;
// metrics.jsonl and events.jsonl are capped through writeCapped: a record that would pass the cap
// is dropped whole and "collection_truncated" is set in the session.
constexpr qint64 metricsCap = 4194304;
constexpr qint64 eventsCap = 1048576;
// Warning lines past the thousandth are still counted in "warning_candidate_lines", but they no
// longer produce a "runtime_warning_candidate" event.
constexpr qint64 warningEventLimit = 1000;
// tick checks this interval, so with 500 ms ticks a host sample is taken between 5000 and about
// 5500 ms after the previous one.
constexpr qint64 sampleIntervalMs = 5000;
constexpr int tickMs = 500;
// After terminate(), a runner still running 5000 ms later is killed and a "forced_termination"
// event is recorded.
constexpr int killDelayMs = 5000;
// finish retries a failed save of session.json up to 20 more times, 50 ms apart, so it blocks for
// about one second at most before reporting the play as not recorded.
constexpr int persistRetries = 20;

// The timing scopes of "kal-perf" lines, recorded only with KAL_PERF_DIAG=1.
constexpr const char *timingScopes[] = {"ee_ms",         "vu_ms",     "gs_ms",       "iop_ms",
                                        "guest_wait_ms", "upload_ms", "host_wait_ms"};

// The variables whose values describeMachine copies into "runtime_environment": each one that is
// set is redacted and cut to 128 characters, and unset ones are left out. They are read from this
// process's environment, which the runner inherits because exec sets no environment of its own on
// the QProcess.
const QStringList &recordedEnvironment()
{
    static const QStringList names = {
        QStringLiteral("KAL_PERF_DIAG"), QStringLiteral("KAL_FRAME_DIAG"),
        QStringLiteral("KAL_PERF_FRAME_PC"), QStringLiteral("KAL_AUDIO"),
        QStringLiteral("KAL_AUDIO_STATS"), QStringLiteral("KAL_IOP_DRIFT"),
        QStringLiteral("KAL_VU1N_DIAG"), QStringLiteral("KAL_VU1N_X64"),
        QStringLiteral("KAL_VU1X_INLINE"), QStringLiteral("KAL_DISPATCH_FULL"),
        QStringLiteral("KAL_GS_FINISH_ASINCRONO"), QStringLiteral("KAL_VU1_EARLY_FINISH"),
        QStringLiteral("KAL_GS_EARLY_FINISH"), QStringLiteral("KAL_VU1_FAST"),
        QStringLiteral("KAL_SYNC_DIAG"), QStringLiteral("KAL_GS_STAGE_SPIN_US"),
        QStringLiteral("VE2R_GS_WORKER_DIAG"), QStringLiteral("VE2R_GS_PIPELINE"),
        QStringLiteral("VE2R_GS_WORKER"), QStringLiteral("VE2R_GS_HW_SCALE"),
        QStringLiteral("VE2R_GS_RENDERER"), QStringLiteral("KAL_SCALER"),
        QStringLiteral("KAL_SHARPEN"), QStringLiteral("VELKARN_FXAA"),
        QStringLiteral("KAL_ANISO"), QStringLiteral("KAL_FX_NO_SHADOWS"),
        QStringLiteral("KAL_FX_NO_ADDITIVE3D"), QStringLiteral("KAL_FX_NO_TEXTURE_FILTER"),
        QStringLiteral("VELKARN_VSYNC"), QStringLiteral("VELKARN_VENTANA_FPS"),
        QStringLiteral("KAL_QTE_HOLD"), QStringLiteral("KAL_QTE_HOLD_HZ"),
        QStringLiteral("KAL_QTE_AUTO"), QStringLiteral("KAL_AUDIO_VOLUME"),
        QStringLiteral("KAL_AUDIO_MUTE"), QStringLiteral("KAL_TEXTURE_PACK_MB"),
        QStringLiteral("KAL_TEXTURE_PACK_STATS"), QStringLiteral("KAL_GS_HW_TEXDUMP"),
        QStringLiteral("KAL_PROGRESIVO"), QStringLiteral("VELKARN_ASPECTO"),
        QStringLiteral("VE2R_GS_DIRECT_PRESENT"), QStringLiteral("KAL_GL_MAX_MINOR"),
        QStringLiteral("KAL_GS_STATE_CACHE"), QStringLiteral("KAL_GS_TEXREUSE"),
        QStringLiteral("KAL_GS_HW_RING"), QStringLiteral("KAL_GS_DEPTH_PER_ZBP"),
        QStringLiteral("VE2R_GS_RUN"), QStringLiteral("VE2R_GS_RUN_STATE_FAST"),
        QStringLiteral("VE2R_GS_COMPACT_QUEUE"), QStringLiteral("VE2R_GS_QUEUE_CHUNKS"),
        QStringLiteral("KAL_GS_ASYNC_SUBMIT"), QStringLiteral("KAL_GS_HW_STATS"),
        QStringLiteral("KAL_GS_GPU_PROFILE"),
    };
    return names;
}

// The CMakeCache.txt entries that describeMachine copies into "build_cache_snapshot"; every other
// entry of the cache is ignored.
const QStringList &cacheEntries()
{
    static const QStringList names = {
        QStringLiteral("CMAKE_BUILD_TYPE"), QStringLiteral("CMAKE_CXX_FLAGS"),
        QStringLiteral("CMAKE_CXX_FLAGS_RELEASE"), QStringLiteral("VE2R_RELEASE_LTCG"),
        QStringLiteral("VE2R_RELEASE_PDB"), QStringLiteral("VE2R_PGO_MODE"),
        QStringLiteral("VE2R_CPU_ARCH"),
    };
    return names;
}

// One JSON object per line, the form of the .jsonl outputs.
QByteArray compact(const QJsonObject &object)
{
    QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    bytes.append('\n');
    return bytes;
}

// Reads at most `limit` bytes. `*opened` lets the caller tell a file that opened but is empty
// apart from one that could not be opened, since both give empty bytes.
QByteArray readPrefix(const QString &path, qint64 limit, bool *opened)
{
    QFile file(path);
    *opened = file.open(QIODevice::ReadOnly);
    return *opened ? file.read(limit) : QByteArray();
}

} // namespace

// The session's existing session.json is loaded first, so every key written earlier is kept and
// later updated in place rather than lost.
Recorder::Recorder(const QString &folder, const QString &runner, const QString &elf,
                   const QString &repository, QObject *parent)
    : QObject(parent), m_folder(folder), m_runner(runner), m_elf(elf), m_repository(repository)
{
    m_session = SessionDiagnostics::readJson(m_folder + QStringLiteral("/session.json"));
    // The redactor cleans each path, adds its canonical form and replaces the longest first.
    m_redactor.emplace(QStringList{
        QDir::homePath(),
        QFileInfo(elf).absolutePath(),
        QFileInfo(elf).absoluteFilePath(),
        QFileInfo(runner).absolutePath(),
        QFileInfo(repository).absoluteFilePath(),
        QDir::tempPath(),
    });
    // The timing scopes of kal-perf lines are kept only when KAL_PERF_DIAG is exactly "1"; any
    // other value, or none, removes them in tagged().
    m_timingScopes = qgetenv("KAL_PERF_DIAG") == "1";
}

Recorder::~Recorder()
{
    // A runner still alive here means run() is unwinding abnormally; do not leave it behind.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // Waits at most one second for the killed runner, so a destructor on an abnormal path
        // cannot hang.
        m_process.waitForFinished(1000);
    }
    m_probe.close();
}

// Any output that cannot be opened makes exec return 3 before anything is recorded or started, the
// exit status that the usage text documents.
bool Recorder::openOutputs()
{
    const std::pair<QFile *, const char *> outputs[] = {
        {&m_runtime, "runtime.log"},
        {&m_startup, "startup.log"},
        {&m_metrics, "metrics.jsonl"},
        {&m_events, "events.jsonl"},
    };
    // Only regular files: a FIFO or a link named like an output would block or redirect it.
    for (const auto &[file, name] : outputs) {
        if (!platform::openRegularFileForWriting(*file, m_folder + QLatin1Char('/') + QLatin1String(name)))
            return false;
    }
    return true;
}

void Recorder::describeMachine()
{
    const auto redact = [this](const QString &text) {
        return m_redactor->apply(text);
    };
    // "starting" is replaced by "running" in started() and by the final state in finish(); a
    // session.json that still reads "starting" means the runner never reported a start.
    m_session.insert(QStringLiteral("state"), QStringLiteral("starting"));
    m_session.insert(QStringLiteral("launcher_version"), QCoreApplication::applicationVersion());
    m_session.insert(QStringLiteral("os"), QSysInfo::prettyProductName());
    m_session.insert(QStringLiteral("kernel"), QSysInfo::kernelVersion());
    m_session.insert(QStringLiteral("architecture"), QSysInfo::currentCpuArchitecture());
    m_session.insert(QStringLiteral("logical_cpus"), QThread::idealThreadCount());

    // The pin file is both hashed and searched for its commit line below.
    const QString pin = m_repository + QStringLiteral("/engine/runtime.toml");
    m_session.insert(QStringLiteral("runner_sha256"), SessionDiagnostics::sha(m_runner));
    m_session.insert(QStringLiteral("elf_sha256"), SessionDiagnostics::sha(m_elf));
    m_session.insert(QStringLiteral("runtime_pin_sha256"), SessionDiagnostics::sha(pin));
    m_session.insert(QStringLiteral("toolchain_manifest_sha256"),
                     SessionDiagnostics::sha(m_repository
                                             + QStringLiteral("/tools/pipeline/toolchains.json")));

    bool opened = false;
    // Matches the first line of the form commit = "hex" within the pin's first 16 KiB;
    // MultilineOption lets ^ match at every line start. For example, the line commit = "ab12"
    // stores runtime_commit "ab12". Without a match the key is not written, so a value loaded from
    // an earlier session.json stays.
    static const QRegularExpression commitLine(
        QStringLiteral("^commit[ \\t]*=[ \\t]*\"([0-9a-f]+)\""),
        QRegularExpression::MultilineOption);
    const QString pinText = QString::fromUtf8(readPrefix(pin, 16384, &opened));
    const QRegularExpressionMatch commit = commitLine.match(pinText);
    if (commit.hasMatch())
        m_session.insert(QStringLiteral("runtime_commit"), commit.captured(1));

    // Two levels up from the runner: for /b/build/bin/runner this gives /b/build/CMakeCache.txt.
    const QString cache = QFileInfo(QFileInfo(m_runner).absolutePath()).absolutePath()
        + QStringLiteral("/CMakeCache.txt");
    const QByteArray cacheText = readPrefix(cache, 2097152, &opened);
    if (opened) {
        QJsonObject snapshot;
        // Cache lines have the form NAME:TYPE=VALUE. For "CMAKE_BUILD_TYPE:STRING=Release", the
        // colon is at 16 and the equals sign at 23, which gives the name CMAKE_BUILD_TYPE and the
        // value "Release". Lines with no colon, a colon in first place, no '=', or an '=' before
        // the colon are skipped.
        for (const QByteArray &raw : cacheText.split('\n')) {
            const int colon = raw.indexOf(':');
            const int equals = raw.indexOf('=');
            if (colon < 1 || equals < 0 || colon > equals)
                continue;
            const QString name = QString::fromUtf8(raw.left(colon));
            if (cacheEntries().contains(name))
                snapshot.insert(name, redact(QString::fromUtf8(raw.mid(equals + 1)).trimmed()));
        }
        // The snapshot is stored whenever the cache file opened, even when none of the listed
        // entries was found; a missing cache leaves the key untouched.
        m_session.insert(QStringLiteral("build_cache_snapshot"), snapshot);
    }

    QJsonObject patches;
    const QDir patchFolder(m_repository + QStringLiteral("/engine/patches"));
    // The hashes are taken in name order; a missing patches folder yields an empty object.
    for (const QString &name :
         patchFolder.entryList({QStringLiteral("*.patch")}, QDir::Files, QDir::Name))
        patches.insert(name, SessionDiagnostics::sha(patchFolder.filePath(name)));
    m_session.insert(QStringLiteral("source_patch_sha256"), patches);
    m_session.insert(QStringLiteral("source_snapshot_note"),
                     QStringLiteral("Source/configuration at launch; runner_sha256 identifies the "
                                    "actual executable. Local edits may not be built."));

    QJsonObject environment;
    for (const QString &name : recordedEnvironment()) {
        if (qEnvironmentVariableIsSet(name.toLatin1().constData()))
            environment.insert(name, redact(qEnvironmentVariable(name.toLatin1().constData()).left(128)));
    }
    m_session.insert(QStringLiteral("runtime_environment"), environment);

    m_session.insert(QStringLiteral("cpu"), platform::processorName().trimmed());
    // The RAM size is only recorded when the platform reports the memory status.
    if (const auto memory = platform::memoryStatus())
        m_session.insert(QStringLiteral("physical_ram_bytes"), memory->totalBytes);
    QJsonArray adapters;
    for (const platform::DisplayAdapter &adapter : platform::displayAdapters()) {
        QJsonObject entry{{QStringLiteral("name"), adapter.name},
                          {QStringLiteral("attached"), adapter.attached}};
        if (!adapter.driverVersion.isEmpty())
            entry.insert(QStringLiteral("driver_version"), adapter.driverVersion);
        adapters.append(entry);
    }
    // The key itself says that this list of every adapter found does not say which adapter the
    // renderer actually uses.
    m_session.insert(QStringLiteral("display_adapters_not_selected_renderer"), adapters);
}

// Runs one play: opens the outputs, records the machine, starts the runner, then spins the event
// loop until finish() ends it. The returned value becomes kal-session's exit status.
int Recorder::exec()
{
    if (!openOutputs())
        return 3;
    m_clock.start();
    describeMachine();
    // Writes session.json with state "starting" before the runner exists, so a crash of the launch
    // itself still leaves a record behind.
    persist();

    m_process.setProgram(m_runner);
    m_process.setArguments({m_elf});
    // stderr is merged into stdout, so both streams reach line() in the order the runner wrote
    // them.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
    // When the platform pipe attaches, output is read from it; otherwise it is read from
    // QProcess's own channel. readOutput and the readyRead connection below follow the same
    // choice.
    m_pipeAttached = m_pipe.attach(m_process);
    // After the pipe's set-up: each of these runs the child-process set-up made before it.
    for (const platform::PlayLock *lock : std::as_const(m_locks))
        lock->shareWithChild(m_process);
    // The runner is tied to this process's life, so that the play locks held by both cannot
    // outlive the recording.
    platform::endChildWithThisProcess(m_process);
    if (m_pipeAttached)
        connect(&m_pipe, &platform::OutputPipe::readyRead, this, [this] { drain(false); });
    else
        connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { drain(false); });
    connect(&m_process, &QProcess::started, this, &Recorder::started);
    connect(&m_process, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { finish(code, status, {}); });
    connect(&m_process, &QProcess::errorOccurred, this, &Recorder::processError);
    connect(&m_timer, &QTimer::timeout, this, &Recorder::tick);
    // Asked to end (SIGTERM and the like): the game is ended as a stop request ends it, and
    // the end is recorded. Only SIGKILL ends this process without that, and the runner with it.
    platform::onEndRequest(this, [this] { requestStop(); });
    // The tick timer runs from before the start, so stop and marker requests are handled even
    // while the runner starts slowly.
    m_timer.start(tickMs);
    m_process.start();
    // Started (or failed to) before the event loop runs: the runner's first lines, already in
    // the pipe when the loop starts, are read after "process_started", never before it.
    m_process.waitForStarted(-1);
    // With the runner started, this process no longer needs the pipe's write end.
    m_pipe.closeWriteEnd();
    // finish() may already have run during waitForStarted, when a failed start was reported
    // through processError. Its m_loop.exit came before any exec, and an exit asked before exec
    // does not end a later exec, so the loop must not be entered then.
    if (!m_finished)
        m_loop.exec();
    return m_exitCode;
}

// Up to `size` bytes of the runner's output that are there now: 0 when none (or at its end).
qint64 Recorder::readOutput(char *buffer, qint64 size)
{
    if (m_pipeAttached)
        return m_pipe.read(buffer, size);
    // QProcess::read returns -1 on error; the clamp turns that into the same 0 that means no
    // output now.
    return m_process.bytesAvailable() > 0 ? std::max<qint64>(m_process.read(buffer, size), 0) : 0;
}

// Moves the runner's output that is waiting into line() one complete line at a time. `final`, used
// only by finish(), also hands over the last partial line, writes everything out and closes the
// pipe.
void Recorder::drain(bool final)
{
    char chunk[readChunk];
    qint64 total = 0;
    const auto toLine = [this](QByteArrayView bytes, LineCut cut) { line(bytes, cut); };
    // A runner that never pauses still leaves the event loop its turn (ticks, stop requests)
    // after a few reads; the notifier calls again at once. The last drain takes what is there,
    // bounded all the same: a process the runner left behind may still hold the pipe and write.
    for (int reads = 0; reads < (final ? finalReads : readsPerDrain); ++reads) {
        const qint64 count = readOutput(chunk, readChunk);
        // A count of 0 (nothing now, or the end) or a negative count ends this drain; the next
        // notification calls again.
        if (count <= 0)
            break;
        total += count;
        // m_lines cuts the bytes into lines and calls line() for each complete one; a line split
        // across reads is finished by a later read or by m_lines.finish on the final drain.
        m_lines.take(QByteArrayView(chunk, count), toLine);
    }
    if (final)
        m_lines.finish(toLine);
    // A chatty runner would otherwise cost a write for every read; the tick writes the rest.
    if (final || m_runtimeBuffer.size() >= flushThreshold) {
        flushLogs();
        // Metrics records are flushed together with the logs, so both files are on disk to about
        // the same moment.
        m_metrics.flush();
    }
    if (final) {
        // Once the final drain is done, the pipe is closed, and no later notification can call
        // drain again after finish().
        m_pipe.close();
    } else if (m_pipe.notifying() && total < gatherBelow) {
        // Little came: let the pipe gather output for a moment before the next wake-up.
        m_pipe.pauseFor(gatherMs);
    }
}

// Appends `bytes` to `file` unless that would pass `cap`. For example, at size 1048000 a 700-byte
// event would pass 1048576 and is dropped whole, while a later smaller record may still fit.
// `size` counts only the bytes actually written, and a short or failed write is flagged in
// write_failure.
void Recorder::writeCapped(QFile &file, qint64 &size, const QByteArray &bytes, qint64 cap)
{
    if (size + bytes.size() > cap) {
        m_session.insert(QStringLiteral("collection_truncated"), true);
        return;
    }
    const qint64 written = file.isOpen() ? file.write(bytes) : -1;
    if (written > 0)
        size += written;
    if (written != bytes.size())
        m_writeFailure = true;
}

void Recorder::rotate()
{
    // The buffered lines belong to the log being retired, so they are written before it is
    // renamed.
    flushLogs();
    m_runtime.close();
    QDir folder(m_folder);
    // Two older generations are kept: runtime.2.log is dropped, runtime.1.log becomes
    // runtime.2.log, and the current log becomes runtime.1.log. Failed removals or renames are not
    // checked.
    folder.remove(QStringLiteral("runtime.2.log"));
    folder.rename(QStringLiteral("runtime.1.log"), QStringLiteral("runtime.2.log"));
    folder.rename(QStringLiteral("runtime.log"), QStringLiteral("runtime.1.log"));
    m_runtimeSize = 0;
    // If the fresh log cannot be opened, m_runtime stays closed, and each later flushLogs also
    // flags the failure through its isOpen check.
    if (!platform::openRegularFileForWriting(m_runtime, m_folder + QStringLiteral("/runtime.log")))
        m_writeFailure = true;
    ++m_rotations;
}

// Handles one complete runner line: records the renderer name when the line reports one, logs the
// redacted text, and turns warnings and tagged lines into events and metrics.
void Recorder::line(QByteArrayView bytes, LineCut cut)
{
    RunnerLine read;
    readRunnerLine(*m_redactor, bytes, cut, &read);
    // The renderer is recorded even from a line whose text is empty and therefore not logged; each
    // later report replaces it, cut to 256 characters.
    if (!read.renderer.isNull())
        m_session.insert(QStringLiteral("gs_renderer"), read.renderer.left(256));
    if (read.text.isEmpty())
        return;
    const qint64 now = elapsed();
    // sample() reports the time since this moment as "runtime_output_age_ms", a sign of a runner
    // that has gone silent.
    m_lastOutputMs = now;
    logLine(now, read.text);
    if (read.warning) {
        ++m_warnings;
        if (m_warnings <= warningEventLimit) {
            // ASCII text is cut at 2048 bytes without decoding; other text is decoded as UTF-8
            // first and then cut at 2048 UTF-16 units, so a multi-byte character is never split.
            const QString text = read.ascii
                ? QString::fromLatin1(read.text.first(std::min<qsizetype>(read.text.size(), 2048)))
                : QString::fromUtf8(read.text).left(2048);
            event({{QStringLiteral("type"), QStringLiteral("runtime_warning_candidate")},
                   {QStringLiteral("text"), text}});
        }
    }
    if (!read.tag.isEmpty())
        tagged(read.tag, read.text);
}

// Buffers one stamped line for runtime.log and, while it fits, for startup.log; flushLogs writes
// the buffers out. Rotation happens here, before the line that would pass the cap.
void Recorder::logLine(qint64 now, QByteArrayView utf8)
{
    // "[<ms> ms] <line>\n", gathered in the logs' buffers and written out once per read.
    char stamp[32];
    stamp[0] = '[';
    // to_chars stops 5 bytes short of the end, which leaves room for " ms] "; a qint64 has at most
    // 20 characters, so it always fits after the '['. For example, now = 1234 gives "[1234 ms] ",
    // which is 10 bytes.
    char *end = std::to_chars(stamp + 1, stamp + sizeof stamp - 5, now).ptr;
    std::memcpy(end, " ms] ", 5);
    end += 5;
    // The counted size includes the stamp and the newline: "[1234 ms] " plus a 40-byte line counts
    // 51.
    const qsizetype size = (end - stamp) + utf8.size() + 1;
    if (m_runtimeSize + size > runtimeCap)
        rotate();
    // A line is at most 32 KiB and a fresh log holds 4 MiB: after the rotation it always fits.
    m_runtimeBuffer.append(stamp, end - stamp).append(utf8).append('\n');
    m_runtimeSize += size;
    // The check is made for each line, so after one long line is refused, a shorter later line can
    // still enter startup.log while room remains.
    if (m_startupSize + size <= startupCap) {
        m_startupBuffer.append(stamp, end - stamp).append(utf8).append('\n');
        m_startupSize += size;
    }
}

void Recorder::flushLogs()
{
    const auto writeOut = [this](QFile &file, QByteArray &buffer) {
        if (buffer.isEmpty())
            return;
        // Each buffer is emptied even when its write fails; those lines are lost, and only
        // write_failure records that.
        if (!file.isOpen() || file.write(buffer) != buffer.size() || !file.flush())
            m_writeFailure = true;
        buffer.resize(0);
    };
    writeOut(m_runtime, m_runtimeBuffer);
    writeOut(m_startup, m_startupBuffer);
}

// Turns one tagged runner line into the running totals kept in m_observations, events for audio
// gaps and long frame intervals, and one metrics record built by hand.
void Recorder::tagged(QByteArrayView tag, QByteArrayView utf8)
{
    RuntimeValues values = parseRuntimeValues(utf8);
    const bool perf = tag == "kal-perf";
    // Without KAL_PERF_DIAG=1, the timing scopes are taken out before anything is counted or
    // written, so they appear neither in the metrics nor in the observations.
    if (perf && !m_timingScopes) {
        for (const char *scope : timingScopes)
            removeValue(values, scope);
    }
    // A value the line does not carry counts as 0 in number(), so sums and the "> 0" checks below
    // ignore it.
    const auto has = [&values](const char *name) { return findValue(values, name) != nullptr; };
    const auto number = [&values](const char *name) {
        const RuntimeValue *v = findValue(values, name);
        return v ? v->value : 0.0;
    };
    // A missing value becomes Undefined, which QJsonObject does not store, so the event leaves
    // that key out instead of writing a 0.
    const auto jsonValue = [&](const char *name) {
        return has(name) ? QJsonValue(number(name)) : QJsonValue(QJsonValue::Undefined);
    };

    if (tag == "audio-stats") {
        if (number("missing") > 0)
            event({{QStringLiteral("type"), QStringLiteral("audio_missing_frames")},
                   {QStringLiteral("missing"), jsonValue("missing")},
                   {QStringLiteral("requested"), jsonValue("requested")}});
        m_observations.audio = true;
        m_observations.audioMissing += number("missing");
        m_observations.audioDropped += number("dropped");
    }
    // Every tagged line sets `any`, so from the first one on, persist writes an "observations"
    // object, even one that is empty.
    m_observations.any = true;
    if (perf && has("guest_flip_hz")) {
        const double hz = number("guest_flip_hz");
        // The first window sets both bounds; after that they widen. Windows of 59.9 and then 30 Hz
        // give a minimum of 30, a maximum of 59.9 and 2 windows.
        m_observations.fpsMin = m_observations.fps ? std::min(m_observations.fpsMin, hz) : hz;
        m_observations.fpsMax = m_observations.fps ? std::max(m_observations.fpsMax, hz) : hz;
        m_observations.fps = true;
        ++m_observations.fpsWindows;
    }
    if (tag == "kal-frame") {
        m_observations.intervalMax = m_observations.frame
            ? std::max(m_observations.intervalMax, number("max_ms"))
            : number("max_ms");
        m_observations.frame = true;
        m_observations.over100 += number("over_100");
        if (number("over_100") > 0)
            event({{QStringLiteral("type"), QStringLiteral("long_guest_interval_window")},
                   {QStringLiteral("max_ms"), jsonValue("max_ms")},
                   {QStringLiteral("over_100"), jsonValue("over_100")}});
    }
    // missBlocks is taken from any tag that carries it, not only from one kind of line.
    if (has("missBlocks")) {
        m_observations.missMax = m_observations.miss
            ? std::max(m_observations.missMax, number("missBlocks"))
            : number("missBlocks");
        m_observations.miss = true;
    }

    // {"elapsed_ms":…,"tag":…,["timing_scopes_enabled":…,]"type":"runtime","values":{…}}, keys in
    // the sorted order QJsonDocument writes.
    QByteArray &record = m_record;
    // m_record is reused from line to line, and resize(0) keeps its capacity, so the buffer is not
    // allocated again for every metrics line.
    record.resize(0);
    char number_[24];
    record.append("{\"elapsed_ms\":");
    record.append(number_, std::to_chars(number_, number_ + sizeof number_, elapsed()).ptr - number_);
    record.append(",\"tag\":").append(jsonString(tag));
    if (perf)
        record.append(",\"timing_scopes_enabled\":").append(m_timingScopes ? "true" : "false");
    record.append(",\"type\":\"runtime\",\"values\":{");
    bool first = true;
    // The values are written in the order that parseRuntimeValues produced them, after the timing
    // scopes have been removed.
    for (const RuntimeValue &v : values) {
        if (!first)
            record.append(',');
        first = false;
        record.append('"').append(v.name.data(), qsizetype(v.name.size())).append("\":").append(jsonNumber(v.value));
    }
    record.append("}}\n");
    writeCapped(m_metrics, m_metricsSize, record, metricsCap);
}

// Rebuilds "observations" from the running totals on every persist, so session.json always holds
// the totals as of its latest save.
void Recorder::storeObservations()
{
    if (!m_observations.any)
        return;
    const Observations &o = m_observations;
    QJsonObject observations;
    if (o.fps) {
        observations.insert(QStringLiteral("guest_fps_min_window"), o.fpsMin);
        observations.insert(QStringLiteral("guest_fps_max_window"), o.fpsMax);
        observations.insert(QStringLiteral("guest_fps_windows"), o.fpsWindows);
    }
    if (o.frame) {
        observations.insert(QStringLiteral("guest_interval_max_ms"), o.intervalMax);
        observations.insert(QStringLiteral("guest_intervals_over_100ms"), o.over100);
    }
    if (o.audio) {
        observations.insert(QStringLiteral("audio_missing_frames"), o.audioMissing);
        observations.insert(QStringLiteral("audio_dropped_frames"), o.audioDropped);
    }
    if (o.miss)
        observations.insert(QStringLiteral("native_missBlocks_max_counter"), o.missMax);
    m_session.insert(QStringLiteral("observations"), observations);
    m_session.insert(QStringLiteral("observations_scope"),
                     QStringLiteral("All observed windows, including startup/loading; not a "
                                    "controlled gameplay benchmark."));
}

void Recorder::event(QJsonObject object)
{
    // Every event carries both the wall-clock time and the time elapsed in the session. Each one
    // is flushed at once, so events reach the disk even if this process is killed.
    object.insert(QStringLiteral("utc"), SessionDiagnostics::utcNow());
    object.insert(QStringLiteral("elapsed_ms"), elapsed());
    writeCapped(m_events, m_eventsSize, compact(object), eventsCap);
    m_events.flush();
}

// Saves session.json with a fresh heartbeat, counters and observations; returns whether the save
// worked. A failure is recorded in write_failure, but that flag only reaches the disk with a later
// save that succeeds.
bool Recorder::persist()
{
    m_session.insert(QStringLiteral("last_heartbeat_utc"), SessionDiagnostics::utcNow());
    m_session.insert(QStringLiteral("elapsed_ms"), elapsed());
    m_session.insert(QStringLiteral("warning_candidate_lines"), m_warnings);
    m_session.insert(QStringLiteral("log_rotations"), m_rotations);
    m_session.insert(QStringLiteral("write_failure"), m_writeFailure);
    storeObservations();
    const bool saved =
        SessionDiagnostics::saveJson(m_folder + QStringLiteral("/session.json"), m_session);
    if (!saved)
        m_writeFailure = true;
    return saved;
}

// Writes one "host_process" record (memory, CPU, I/O, free RAM, power) into metrics.jsonl and then
// saves session.json; it runs at the start, every sampleIntervalMs, and at the end.
void Recorder::sample()
{
    const qint64 now = elapsed();
    QJsonObject record{
        {QStringLiteral("type"), QStringLiteral("host_process")},
        {QStringLiteral("elapsed_ms"), now},
        {QStringLiteral("runtime_output_age_ms"), m_lastOutputMs > 0 ? now - m_lastOutputMs : 0},
        {QStringLiteral("process_running"), m_process.state() == QProcess::Running},
    };
    // The probe opens as soon as the runner has a process id; started() calls sample at once, so
    // the probe usually opens with the first sample.
    if (!m_probe.isOpen() && m_process.processId() > 0)
        m_probe.open(m_process.processId());
    record.insert(QStringLiteral("process_counters_available"), m_probe.isOpen());
    if (m_probe.isOpen()) {
        if (const auto memory = m_probe.memory()) {
            record.insert(QStringLiteral("working_set_bytes"), memory->workingSetBytes);
            record.insert(QStringLiteral("peak_working_set_bytes"), memory->peakWorkingSetBytes);
            record.insert(QStringLiteral("private_bytes"), memory->privateBytes);
            record.insert(QStringLiteral("page_fault_count"), memory->pageFaultCount);
        }
        if (const auto cpu = m_probe.cpuTime100ns()) {
            // CPU time is counted in 100 ns units. A full core over 5000 ms gives 50,000,000
            // units, and 50,000,000 / 5000 / 100 = 100 percent. The first sample only sets the
            // baseline and reports no percentage.
            if (m_lastCpu100ns && now > m_lastCpuSampleMs)
                record.insert(QStringLiteral("cpu_percent_one_core"),
                              double(*cpu - *m_lastCpu100ns) / double(now - m_lastCpuSampleMs)
                                  / 100.0);
            m_lastCpu100ns = *cpu;
            m_lastCpuSampleMs = now;
        }
        if (const auto io = m_probe.io()) {
            record.insert(QStringLiteral("io_read_bytes_total"), io->readBytes);
            record.insert(QStringLiteral("io_write_bytes_total"), io->writeBytes);
        }
    }
    if (const auto memory = platform::memoryStatus())
        record.insert(QStringLiteral("system_available_ram_bytes"), memory->availableBytes);
    const platform::PowerStatus power = platform::powerStatus();
    record.insert(QStringLiteral("ac_line_status"), power.acLineStatus);
    record.insert(QStringLiteral("battery_percent"), power.batteryPercent);

    m_lastSampleMs = now;
    writeCapped(m_metrics, m_metricsSize, compact(record), metricsCap);
    m_metrics.flush();
    // Each sample also saves session.json, which makes the file a heartbeat renewed about every
    // five seconds.
    persist();
}

// Every 500 ms: writes out buffered output and answers the request files that the launcher drops
// into the session folder.
void Recorder::tick()
{
    flushLogs();
    m_metrics.flush();
    const QString marker = m_folder + QStringLiteral("/marker.request");
    if (QFileInfo::exists(marker)) {
        // The marker's own JSON becomes the event; its "type" is always overwritten and its note
        // redacted. The file is removed after the event is written, so each marker is recorded
        // once.
        QJsonObject request = SessionDiagnostics::readJson(marker);
        request.insert(QStringLiteral("type"), QStringLiteral("player_marker"));
        request.insert(QStringLiteral("note"),
                       m_redactor->apply(request.value(QLatin1String("note")).toString()));
        event(request);
        QFile::remove(marker);
    }
    const QString stop = m_folder + QStringLiteral("/stop.request");
    if (!m_stopRequested && QFileInfo::exists(stop)) {
        // The request file is removed before the stop, and once a stop has been requested, later
        // stop files are left alone.
        QFile::remove(stop);
        requestStop();
    }
    if (elapsed() - m_lastSampleMs >= sampleIntervalMs)
        sample();
}

// Asks the runner to end and kills it if it has not ended after killDelayMs. Later calls, and
// calls after the end, do nothing, so the timer is armed only once.
void Recorder::requestStop()
{
    if (m_stopRequested || m_finished)
        return;
    m_stopRequested = true;
    event({{QStringLiteral("type"), QStringLiteral("stop_requested")}});
    m_process.terminate();
    // The timer's check of state() makes the kill a no-op when the runner has already exited.
    QTimer::singleShot(killDelayMs, Qt::PreciseTimer, this, [this] {
        if (m_process.state() == QProcess::NotRunning)
            return;
        event({{QStringLiteral("type"), QStringLiteral("forced_termination")}});
        m_process.kill();
    });
}

void Recorder::started()
{
    m_session.insert(QStringLiteral("state"), QStringLiteral("running"));
    m_session.insert(QStringLiteral("started_utc"), SessionDiagnostics::utcNow());
    event({{QStringLiteral("type"), QStringLiteral("process_started")}});
    sample();
}

// Records every process error; only a failed start ends the session here, with state
// "failed_to_start" and code -1.
void Recorder::processError(QProcess::ProcessError error)
{
    event({{QStringLiteral("type"), QStringLiteral("process_error")},
           {QStringLiteral("message"),
            m_redactor->apply(m_process.errorString())},
           {QStringLiteral("code"), int(error)}});
    if (error == QProcess::FailedToStart)
        finish(-1, QProcess::CrashExit, QStringLiteral("failed_to_start"));
}

// Ends the session only once, whatever reports the end first: takes the remaining output, takes a
// last sample, records the final state, saves it with retries, writes the summary, and leaves the
// event loop with the exit status.
void Recorder::finish(int code, QProcess::ExitStatus status, const QString &forcedState)
{
    if (m_finished)
        return;
    m_finished = true;
    // Stopping the timer first keeps tick() from sampling or handling requests while the end is
    // being recorded.
    m_timer.stop();
    drain(true);
    sample();

    // A forced state wins. Otherwise a crash gives "crashed", and a normal exit gives "completed"
    // for 0 and "nonzero_exit" for any other code.
    QString state = forcedState;
    if (state.isEmpty()) {
        if (status == QProcess::CrashExit)
            state = QStringLiteral("crashed");
        else
            state = code == 0 ? QStringLiteral("completed") : QStringLiteral("nonzero_exit");
    }
    m_session.insert(QStringLiteral("state"), state);
    m_session.insert(QStringLiteral("exit_code"), code);
    // For a failed start, code -1 is also written in hex32 form.
    m_session.insert(QStringLiteral("exit_code_hex"), SessionDiagnostics::hex32(code));
    m_session.insert(QStringLiteral("stop_requested"), m_stopRequested);
    m_session.insert(QStringLiteral("ended_utc"), SessionDiagnostics::utcNow());
    event({{QStringLiteral("type"), QStringLiteral("process_exit")},
           {QStringLiteral("code"), code},
           {QStringLiteral("state"), state}});

    bool saved = persist();
    for (int attempt = 0; !saved && attempt < persistRetries; ++attempt) {
        QThread::msleep(50);
        saved = persist();
    }
    if (!saved)
        event({{QStringLiteral("type"), QStringLiteral("metadata_persist_failed")}});
    SessionDiagnostics::writeSummary(m_folder, QJsonObject());

    // A play whose final state is not on the disk was not recorded, however the game ended:
    // the previous session.json still says it runs, and the launcher must be told.
    if (!saved)
        m_exitCode = SessionDiagnostics::kExitNotRecorded;
    else
        m_exitCode = forcedState.isEmpty() && status == QProcess::NormalExit && code == 0 ? 0 : 1;
    m_loop.exit(m_exitCode);
}

namespace {

const char usage[] =
    "Usage: kal-session <session folder> <runner> <game executable> <repository folder>\n"
    "       kal-session --export <session folder> <destination.zip>\n"
    "       kal-session --help | --version\n"
    "\n"
    "Started by kal-launcher for every play: runs the game's runner with the game executable as its\n"
    "only argument, records the session into the session folder and exits with 0 after a normal\n"
    "end, 1 when the game failed, crashed or did not start, 2 for wrong arguments or an invalid\n"
    "session, 3 when an output file could not be opened, 4 when the final state could not be saved,\n"
    "5 when another play of the same session root or the same memory card ($KAL_MC0) is being\n"
    "recorded (one at a time), 6 when a play lock could not be taken (nothing started).\n"
    "SIGTERM, SIGINT or SIGHUP end the game as a stop request does; the runner ends with\n"
    "kal-session however kal-session ends.\n"
    "--export writes the session's diagnostics archive and copies it to the destination (exit 0;\n"
    "2 when the archive could not be made, 3 when it could not be copied).\n";

// The session id in the record of the play that holds the lock at `lockPath`, when it says.
QString heldRecordId(const QString &lockPath)
{
    // An unreadable or empty lock record gives an empty id, and the message then names no session.
    QByteArray record;
    platform::playLockHeld(lockPath, &record);
    return QJsonDocument::fromJson(record).object().value(QLatin1String("id")).toString();
}

} // namespace

// kal-session's command line: help, version, export, or a recorded play. The exit statuses are
// those listed in `usage`.
int SessionDiagnostics::run(const QStringList &arguments)
{
    if (arguments.size() == 1 && arguments.at(0) == QLatin1String("--help")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (arguments.size() == 1 && arguments.at(0) == QLatin1String("--version")) {
        std::printf("kal-session %s\n", qUtf8Printable(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (arguments.size() == 3 && arguments.at(0) == QLatin1String("--export")) {
        QString error;
        const QString archive = exportZip(arguments.at(1), &error);
        if (archive.isEmpty()) {
            std::fprintf(stderr, "kal-session: %s\n", qUtf8Printable(error));
            return 2;
        }
        // The temporary archive is removed whether or not it could be copied.
        if (!platform::copyFileDurably(archive, arguments.at(2))) {
            QFile::remove(archive);
            std::fprintf(stderr, "kal-session: cannot copy the archive to %s\n",
                         qUtf8Printable(arguments.at(2)));
            return 3;
        }
        QFile::remove(archive);
        return 0;
    }
    if (arguments.size() != 4) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (!validSession(arguments.at(0))) {
        std::fprintf(stderr, "kal-session: %s is not a valid session folder\n",
                     qUtf8Printable(arguments.at(0)));
        return 2;
    }
    // One recording per session root and one per card at a time. The locks last while this
    // process or its runner lives, and the runner ends with this process: no launcher sees
    // "no play" while the game runs. A lock that cannot be taken at all refuses the play.
    const QFileInfo folder(arguments.at(0));
    // The session root is two levels above the session folder: /data/sessions/abc gives /data.
    const QString root = QFileInfo(folder.absolutePath()).absolutePath();
    const QString mc0 = qEnvironmentVariable("KAL_MC0");
    // KAL_MC0 set to "0", or not set, means no memory card, and therefore no card lock.
    const QString card = mc0 == QLatin1String("0") ? QString() : mc0;
    // The record written into each lock identifies this play, so that a refused second play can
    // name the session that holds it.
    const QByteArray record = QJsonDocument(QJsonObject{
                                                {QStringLiteral("id"), folder.fileName()},
                                                {QStringLiteral("session"), folder.absoluteFilePath()},
                                                {QStringLiteral("menu"), qEnvironmentVariable("KAL_MENU_SETTINGS")},
                                                {QStringLiteral("card"), card.isEmpty() ? QString() : QFileInfo(card).absoluteFilePath()},
                                                {QStringLiteral("elf"), arguments.at(2)},
                                                {QStringLiteral("runner"), arguments.at(1)},
                                                {QStringLiteral("pid"), QCoreApplication::applicationPid()},
                                                {QStringLiteral("started_utc"), utcNow()},
                                            })
                                  .toJson(QJsonDocument::Compact);
    platform::PlayLock rootLock;
    platform::PlayLock cardLock;
    // Returns 0 once the lock is taken and its record written, or the exit status to end with when
    // another play holds it (kExitOtherPlay) or it cannot be taken at all (kExitNoLock).
    const auto take = [&record](platform::PlayLock &lock, const QString &path, const char *what) {
        switch (lock.take(path)) {
        case platform::PlayLock::Outcome::HeldElsewhere:
            std::fprintf(stderr, "kal-session: another play is being recorded %s (session %s); not starting a second one\n",
                         what, qUtf8Printable(heldRecordId(path)));
            return kExitOtherPlay;
        case platform::PlayLock::Outcome::Failed:
            std::fprintf(stderr, "kal-session: cannot take the play lock %s (%s: %s); not starting the game\n",
                         what, qUtf8Printable(path), qUtf8Printable(lock.errorString()));
            return kExitNoLock;
        case platform::PlayLock::Outcome::Taken:
            lock.write(record);
            break;
        }
        return 0;
    };
    // The root lock is taken first; the card lock is tried only after it and only when there is a
    // card.
    if (const int refused = take(rootLock, playLockPath(root), "of this session root"))
        return refused;
    if (!card.isEmpty()) {
        // The card's folder is made when missing, so that its lock is the one every launcher
        // finds there (links resolved) from now on.
        QDir().mkpath(QFileInfo(card).absolutePath());
        const QString lockPath = cardLockPath(card);
        if (const int refused = take(cardLock, lockPath, "on this memory card"))
            return refused;
    }
    Recorder recorder(arguments.at(0), arguments.at(1), arguments.at(2), arguments.at(3));
    // exec hands each lock shared here to the runner's process, so both locks stay held while the
    // runner lives.
    recorder.shareWithRunner(rootLock);
    recorder.shareWithRunner(cardLock);
    return recorder.exec();
}
