// InstallerBackend's child processes: pipeline runs with their line protocol, disc
// identification and the launcher's self-update.
#include "installer_backend.h"

#include "platform/pipeline.h"
#include "regional_installations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

namespace {

// Runs three kinds of child process for InstallerBackend: the PowerShell build pipeline, the
// Python disc identifier and the update script. A pipeline run starts in run(), which resets the
// run state and spawns the process. Its merged output flows through readOutput and takeOutput into
// handleLine, which turns progress, status and "=== step ===" lines into state and signals and
// logs everything else. pipelineFinished or pipelineFailedToStart then ends the run through endRun
// and emits finished. m_pipeline and m_identification act as shared guards: while either is set,
// run() and identify() refuse to start another process.
const QByteArray kProgressPrefix("@@progress ");
const QByteArray kStatusPrefix("@@status ");

// Arguments put before every PowerShell call here, so no user profile is loaded and the execution
// policy does not block the script.
QStringList powerShellPrefix()
{
    return {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass")};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pipeline runs

bool InstallerBackend::run(const QString &stages, const QVariantMap &options)
{
    // Only one child runs at a time; returning false leaves the current run's state untouched.
    if (m_pipeline || m_identification)
        return false;

    // The reset and its signals go out before the script check, so even a run that ends at once
    // starts from a cleared log, step and outcome.
    m_step.clear();
    m_done = m_total = 0;
    m_status.clear();
    m_log.clear();
    m_runEnd = RunEnd::None;
    m_exitCode = 0;
    m_cancelRequested = false;
    emit runStateChanged();
    emit logChanged();

    const QString script = m_checkout.pipelineScript(QStringLiteral("build.ps1"));
    if (!QFileInfo::exists(script)) {
        // Queued so the caller sees run() return true before endRun and finished arrive. No
        // process exists on this path, so runningChanged is not emitted.
        QMetaObject::invokeMethod(this, [this]() {
            endRun(RunEnd::ScriptGone, kPipelineScriptGone);
            emit finished(false, kPipelineScriptGone);
        }, Qt::QueuedConnection);
        return true;
    }

    QStringList arguments = powerShellPrefix();
    arguments << QStringLiteral("-File") << script << QStringLiteral("-Game") << m_gameId
              << QStringLiteral("-Stages") << stages;
    // Disc paths travel as one argument joined by '|': a.iso and b.iso become "-Discs
    // a.iso|b.iso". An empty list omits the flag.
    const QStringList isos = options.value(QStringLiteral("isos")).toStringList();
    if (!isos.isEmpty())
        arguments << QStringLiteral("-Discs") << isos.join(QLatin1Char('|'));
    const QString xdelta = options.value(QStringLiteral("xdelta")).toString();
    if (!xdelta.isEmpty())
        arguments << QStringLiteral("-Xdelta") << xdelta;
    arguments << QStringLiteral("-Config")
              << options.value(QStringLiteral("config"), QStringLiteral("Release")).toString();
    arguments << QStringLiteral("-Toolchain") << QStringLiteral("clang");
    if (options.value(QStringLiteral("ltcg")).toBool())
        arguments << QStringLiteral("-Ltcg");

    m_stages = stages;
    // pipelineFinished checks whether this file still exists to tell a vanished script from an
    // ordinary failure.
    m_scriptPath = script;
    // A partial line left by an earlier run must not be glued to this run's first line.
    m_pending.clear();

    auto *process = new QProcess(this);
    // Set before start, so the handlers below can compare their process against it and ignore one
    // that is no longer current.
    m_pipeline = process;
    process->setProgram(platform::powerShellProgram());
    process->setArguments(arguments);
    process->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process->setWorkingDirectory(m_repoRoot);
    // With the channels merged, error output reaches handleLine in the same stream as the protocol
    // lines.
    process->setProcessChannelMode(QProcess::MergedChannels);
    platform::startInOwnProcessGroup(*process);
    // Queued: a start failure is reported after run() has announced the run.
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            pipelineFailedToStart(process);
    }, Qt::QueuedConnection);
    connect(process, &QProcess::readyReadStandardOutput, this, &InstallerBackend::readOutput);
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        pipelineFinished(process, exitCode, status);
    });
    process->start(QIODevice::ReadWrite);
    emit runningChanged();
    return true;
}

void InstallerBackend::readOutput()
{
    if (!m_pipeline)
        return;
    // Also called from pipelineFinished to drain the last bytes; the null check makes it a no-op
    // once the run is cleared.
    takeOutput(m_pipeline->readAll());
}

void InstallerBackend::takeOutput(const QByteArray &bytes)
{
    m_pending += bytes;
    // Only text up to the last newline is handled. With "a\nb\nc" pending, "a" and "b" go to
    // handleLine, and "c" waits for more bytes or for flushOutput.
    const qsizetype last = m_pending.lastIndexOf('\n');
    if (last < 0)
        return;
    // Complete lines leave the buffer before any signal goes out, so a slot that ends the run
    // from inside a signal never sees a line twice.
    const QByteArray complete = m_pending.left(last + 1);
    m_pending.remove(0, last + 1);
    qsizetype start = 0;
    while (start < complete.size()) {
        const qsizetype newline = complete.indexOf('\n', start);
        // The raw view avoids copying each line and stays valid because `complete` outlives the
        // loop; the newline itself is left out.
        handleLine(QByteArray::fromRawData(complete.constData() + start, newline - start));
        start = newline + 1;
    }
}

void InstallerBackend::handleLine(const QByteArray &bytes)
{
    // Trimming also drops a CRLF's '\r', so the markers match either line ending.
    const QString line = QString::fromLocal8Bit(bytes).trimmed();
    if (line.isEmpty())
        return;
    if (line.startsWith(QLatin1String(kProgressPrefix))) {
        // Exactly two space-separated fields are required. "@@progress 3 10" sets 3 of 10, while
        // "@@progress 3" or a doubled space (an empty part makes three) is dropped without
        // logging. A non-numeric field becomes 0.
        const QStringList parts = line.mid(kProgressPrefix.size()).split(QLatin1Char(' '), Qt::KeepEmptyParts);
        if (parts.size() == 2) {
            m_done = parts[0].toInt(nullptr, 10);
            m_total = parts[1].toInt(nullptr, 10);
            emit runStateChanged();
            emit progress(m_done, m_total);
        }
        return;
    }
    if (line.startsWith(QLatin1String(kStatusPrefix))) {
        m_status = line.mid(kStatusPrefix.size());
        emit runStateChanged();
        emit statusText(m_status);
        return;
    }
    // At least eight characters, so that the two markers do not overlap ("=== ===").
    if (line.size() >= 8 && line.startsWith(QLatin1String("=== ")) && line.endsWith(QLatin1String(" ==="))) {
        // "=== Build ===" gives step "Build". A new step resets progress and status so the
        // previous step's figures do not carry over.
        m_step = line.mid(4, line.size() - 8);
        m_done = m_total = 0;
        m_status.clear();
        // The step enters the log with a dash in front, but is announced through stepChanged
        // rather than logLine.
        appendLog(QStringLiteral("\u2014 ") + m_step);
        emit runStateChanged();
        emit stepChanged(m_step);
        return;
    }
    appendLog(line);
    emit logLine(line);
}

void InstallerBackend::appendLog(const QString &line)
{
    // Keeps at most kLogLines entries. When the log is full, just enough is dropped from the front
    // to make room for one line, so a full log loses only its oldest line.
    if (m_log.size() >= kLogLines)
        m_log.remove(0, m_log.size() - kLogLines + 1);
    m_log.append(line);
    emit logChanged();
}

QString InstallerBackend::ending() const
{
    // Gives an empty string while no run has ended (RunEnd::None).
    switch (m_runEnd) {
    case RunEnd::None: break;
    case RunEnd::Succeeded: return QStringLiteral("succeeded");
    case RunEnd::Failed: return QStringLiteral("failed");
    case RunEnd::Cancelled: return QStringLiteral("cancelled");
    case RunEnd::ScriptGone: return QStringLiteral("scriptGone");
    }
    return {};
}

void InstallerBackend::endRun(RunEnd end, int exitCode)
{
    // Callers emit finished only after this, so listeners see the final state before the outcome
    // signal.
    m_runEnd = end;
    m_exitCode = exitCode;
    emit runStateChanged();
    refreshState();
}

void InstallerBackend::pipelineFinished(QProcess *process, int exitCode, QProcess::ExitStatus status)
{
    if (!m_pipeline || process != m_pipeline)
        return;
    int code = 0;
    // A clean exit keeps code 0. Otherwise the exit code is kept, unless the script file has
    // vanished, which makes it kPipelineScriptGone. A crash that reports exit code 0 keeps code 0
    // but is still not ok.
    if (status != QProcess::NormalExit || exitCode != 0)
        code = QFileInfo::exists(m_scriptPath) ? exitCode : kPipelineScriptGone;

    // Output is drained before m_pipeline is cleared, because readOutput does nothing once it is
    // null; flushOutput then logs any unterminated tail.
    readOutput();
    flushOutput();
    process->deleteLater();
    m_pipeline = nullptr;
    const bool ok = status == QProcess::NormalExit && code == 0;
    emit runningChanged();
    // Precedence: success first, then a requested cancel whatever the exit code, then a vanished
    // script, else failure.
    endRun(ok                   ? RunEnd::Succeeded
           : m_cancelRequested  ? RunEnd::Cancelled
           : code == kPipelineScriptGone ? RunEnd::ScriptGone
                                         : RunEnd::Failed,
           code);
    emit finished(ok, code);
}

void InstallerBackend::flushOutput()
{
    if (m_pending.isEmpty())
        return;
    // A last line without its newline is passed on as it came, not read as protocol.
    const QString last = QString::fromLocal8Bit(m_pending);
    m_pending.clear();
    appendLog(last);
    emit logLine(last);
}

void InstallerBackend::pipelineFailedToStart(QProcess *process)
{
    // Reached through the queued errorOccurred connection. Exit code -1 marks a start failure, and
    // the pending bytes are discarded without flushing.
    if (!m_pipeline || process != m_pipeline)
        return;
    const QString error = process->errorString();
    appendLog(error);
    emit logLine(error);
    process->deleteLater();
    m_pipeline = nullptr;
    m_pending.clear();
    emit runningChanged();
    endRun(RunEnd::Failed, -1);
    emit finished(false, -1);
}

void InstallerBackend::cancel()
{
    if (!m_pipeline)
        return;
    // Only marks the request and kills the tree. The run ends through pipelineFinished, which
    // reads the flag to report Cancelled.
    m_cancelRequested = true;
    platform::killProcessTree(m_pipeline->processId());
}

// ---------------------------------------------------------------------------------------------
// Disc identification

void InstallerBackend::identify(const QStringList &paths)
{
    // Empty paths or a busy backend start nothing, so no identified signal follows.
    if (m_pipeline || m_identification || paths.isEmpty())
        return;

    auto *process = new QProcess(this);
    m_identification = process;
    emit identifyingChanged();

    // Python's -I runs the identifier in isolated mode, ignoring PYTHON* environment variables and
    // the user site directory.
    QStringList arguments{QStringLiteral("-I"), m_checkout.discIdentifier()};
    arguments += paths;
    process->setProgram(python());
    process->setArguments(arguments);
    // Error output is forwarded to the log as it comes; standard output stays buffered for the
    // JSON read at the end.
    connect(process, &QProcess::readyReadStandardError, this, [this, process]() {
        emit logLine(QString::fromUtf8(process->readAllStandardError()).trimmed());
    });
    connect(process, &QProcess::finished, this, [this, process, paths](int exitCode, QProcess::ExitStatus status) {
        concludeIdentification(process, paths, exitCode != 0 || status != QProcess::NormalExit);
    });
    // A process that fails to start reaches concludeIdentification through this handler, with
    // failed set.
    connect(process, &QProcess::errorOccurred, this, [this, process, paths](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            concludeIdentification(process, paths, true);
    }, Qt::QueuedConnection);
    process->start();
}

void InstallerBackend::concludeIdentification(QProcess *process, const QStringList &paths, bool failed)
{
    // After the first conclusion m_identification no longer matches, so any later call for the
    // same process returns here.
    if (process != m_identification)
        return;

    static const QStringList kIdentity{QStringLiteral("region"), QStringLiteral("elf_crc"),
                                       QStringLiteral("text_sha1")};
    // Standard output must hold one JSON array of disc objects; anything else parses to an empty
    // list.
    QVariantList discs = QJsonDocument::fromJson(process->readAllStandardOutput()).array().toVariantList();
    for (QVariant &item : discs) {
        QVariantMap disc = item.toMap();
        const QVariantList builds = RegionalInstallations::read(m_repoRoot, m_gameId);
        for (const QVariant &buildValue : builds) {
            const QVariantMap build = buildValue.toMap();
            bool same = true;
            // A disc matches an installed regional build only when region, elf_crc and text_sha1
            // are all present on the disc and equal the build's values. A match marks the disc
            // playable, selects that build's language and clears its problems; with several
            // matches, the last one wins.
            for (const QString &key : kIdentity) {
                // A value missing on both sides identifies nothing.
                const QVariant mine = disc.value(key);
                if (!mine.isValid() || mine.isNull() || mine != build.value(key)) {
                    same = false;
                    break;
                }
            }
            if (!same)
                continue;
            disc.insert(QStringLiteral("playable"), true);
            disc.insert(QStringLiteral("selection"), build.value(QStringLiteral("language")));
            disc.insert(QStringLiteral("reason_code"), QStringLiteral("regional_installed"));
            disc.insert(QStringLiteral("problems"), QVariantList());
        }
        item = disc;
    }

    // On failure, even parsed discs are discarded. Each requested path then gets one import_failed
    // entry carrying the process's errorString, so the caller still gets an answer per path.
    if (failed || discs.isEmpty()) {
        discs.clear();
        for (const QString &path : paths) {
            discs.append(QVariantMap{
                {QStringLiteral("path"), path},
                {QStringLiteral("compatible"), false},
                {QStringLiteral("reason_code"), QStringLiteral("import_failed")},
                {QStringLiteral("problems"), QVariantList{process->errorString()}},
            });
        }
    }

    // Cleared before identified goes out, so a slot may start a new identification or run at once.
    m_identification = nullptr;
    emit identifyingChanged();
    emit identified(discs);
    process->deleteLater();
}

// ---------------------------------------------------------------------------------------------
// Self-update

void InstallerBackend::checkUpdate()
{
    // No busy check: a check can run beside a pipeline run, and each check owns a separate process
    // that is released after its answer.
    auto *process = new QProcess(this);
    QStringList arguments = powerShellPrefix();
    arguments << QStringLiteral("-File") << m_checkout.pipelineScript(QStringLiteral("update.ps1"))
              << QStringLiteral("-Check");
    process->setProgram(platform::powerShellProgram());
    process->setArguments(arguments);
    connect(process, &QProcess::finished, this, [this, process]() {
        const QByteArray output = process->readAllStandardOutput().trimmed();
        // Only the last output line is read as JSON, so the script may print other text first:
        // "checking\n{...}" parses "{...}". If that line is not a JSON object, the whole output is
        // returned under "error".
        const QByteArray last = output.mid(output.lastIndexOf('\n') + 1);
        const QJsonDocument answer = QJsonDocument::fromJson(last);
        const QVariantMap info = answer.isObject()
            ? answer.object().toVariantMap()
            : QVariantMap{{QStringLiteral("error"), QString::fromLocal8Bit(output)}};
        emit updateChecked(info);
        process->deleteLater();
    });
    // A check that cannot start answers nothing; its process is released all the same.
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    }, Qt::QueuedConnection);
    process->start();
}

bool InstallerBackend::applyUpdate(const QString &url, const QString &sha256, const QString &version)
{
    if (m_pipeline || url.isEmpty())
        return false;
    QStringList arguments = powerShellPrefix();
    // The launcher's own id goes to the script as -WaitPid. The detached process is not a child,
    // so it outlives the quit below.
    arguments << QStringLiteral("-WindowStyle") << QStringLiteral("Hidden") << QStringLiteral("-File")
              << m_checkout.pipelineScript(QStringLiteral("update.ps1")) << QStringLiteral("-Apply")
              << QStringLiteral("-Url") << url << QStringLiteral("-Sha256") << sha256
              << QStringLiteral("-Version") << version << QStringLiteral("-WaitPid")
              << QString::number(QCoreApplication::applicationPid());
    // If the detached start fails, the launcher keeps running and reports false.
    if (!QProcess::startDetached(platform::powerShellProgram(), arguments, m_repoRoot))
        return false;
    QCoreApplication::quit();
    return true;
}
