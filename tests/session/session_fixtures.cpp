/*
 * Builds the paths, files and kal-session runs that the session tests share. record creates a
 * fresh session folder through SessionDiagnostics, then starts kal-session on that folder with a
 * runner path and a game path and a repo path under root. The script reaches the runner through
 * FAKE_RUNNER_COMMANDS. readLines and eventTypes then read back the JSON lines that the run left
 * in the folder. writeFile aborts the whole test process on any failure, while readFile returns an
 * empty array, so a missing file reads as having no lines.
 */
#include "session_fixtures.h"

#include "session_diagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

namespace fixtures {

QString kalSession()
{
    // KAL_BIN_DIR is a string-literal macro joined to the name at compile time, so the path is
    // fixed when the tests are built.
    return QStringLiteral(KAL_BIN_DIR "/kal-session");
}

QString fakeRunner()
{
    return QStringLiteral(KAL_BIN_DIR "/kal-fake-runner");
}

void writeFile(const QString &path, const QByteArray &content)
{
    // Parent folders are created first, so callers can write into session folders that do not
    // exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure too, and qFatal ends the process instead of letting a test
    // go on with a partial fixture.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, not an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QJsonObject> readLines(const QString &path)
{
    QList<QJsonObject> objects;
    // A trailing newline leaves an empty last piece, and that piece does not parse. Blank lines,
    // arrays and broken JSON are dropped in the same way.
    for (const QByteArray &line : readFile(path).split('\n')) {
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            objects.append(document.object());
    }
    return objects;
}

QStringList eventTypes(const QString &folder)
{
    QStringList types;
    for (const QJsonObject &event : readLines(folder + QStringLiteral("/events.jsonl")))
        types.append(event.value(QLatin1String("type")).toString());
    return types;
}

QString writeSession(const QString &root, const QString &id, const QJsonObject &session)
{
    const QString folder = root + QStringLiteral("/sessions/") + id;
    writeFile(folder + QStringLiteral("/session.json"), QJsonDocument(session).toJson());
    return folder;
}

Run record(const QString &root, const QString &script, const QProcessEnvironment &extra,
           const QString &runner, int timeoutMs)
{
    Run run;
    // An empty folder means the session could not be created, and the Run comes back with exitCode
    // -1 and no output.
    run.folder = SessionDiagnostics::create(root, {});
    if (run.folder.isEmpty())
        return run;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FAKE_RUNNER_COMMANDS"), script);
    // The extra values are inserted last, so they override both the system environment and
    // FAKE_RUNNER_COMMANDS.
    for (const QString &key : extra.keys())
        environment.insert(key, extra.value(key));
    process.setProcessEnvironment(environment);
    // Merged channels put stderr into output as well, interleaved with stdout.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(kalSession(),
                  {run.folder, runner.isEmpty() ? fakeRunner() : runner,
                   root + QStringLiteral("/game/SCUS_904.21"), root + QStringLiteral("/repo")});
    // On timeout the process is killed and reaped, and exitCode stays -1, the same value as a
    // failed creation.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.output = process.readAll();
    // -2 marks a crash, which is distinct from -1 for a timeout and from any real exit code.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    return run;
}

} // namespace fixtures
