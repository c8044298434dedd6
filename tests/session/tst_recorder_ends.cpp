// kal-session end to end: how a play ends (normal, non-zero, crash, missing runner, stop
// requests, a runner that ignores termination), markers, the session facts it records, and
// its refusals (wrong arguments, invalid session, output files that cannot be opened).
#include "esperar.h"
#include "session_diagnostics.h"
#include "session_fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>

using namespace fixtures;

namespace {

// Scans events.jsonl in order and returns the first event of the type. With no match the object is
// empty, so later toInt calls give 0 and toString calls give an empty string.
QJsonObject firstEvent(const QString &folder, const QString &type)
{
    for (const QJsonObject &event : readLines(folder + "/events.jsonl")) {
        if (event.value("type").toString() == type)
            return event;
    }
    return {};
}

// kal-session recording in the background, for requests sent while the runner runs.
class LiveSession
{
public:
    // Creates a session folder and starts kal-session on it without waiting. The script goes into
    // kal-session's environment, and the runner it starts takes the script from there.
    LiveSession(const QString &root, const QString &script)
    {
        folder = SessionDiagnostics::create(root, {});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FAKE_RUNNER_COMMANDS", script);
        process.setProcessEnvironment(environment);
        // kal-session takes exactly four arguments: session folder, runner, ELF and repository
        // root (refusals shows that three or five are rejected).
        process.start(kalSession(), {folder, fakeRunner(), root + "/game.elf", root});
    }
    // If a test fails early, this kills kal-session and reaps it, so it does not outlive the test.
    ~LiveSession()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Polls the folder's event types until the type appears. It returns false if the timeout runs
    // out first.
    bool waitForEvent(const QString &type, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return eventTypes(folder).contains(type); }, timeoutMs);
    }
    QString folder;
    QProcess process;
};

} // namespace

class RecorderEndsTest : public QObject
{
    Q_OBJECT

private slots:
    void ends_data();
    void ends();
    void recordsSessionFacts();
    void stopRequest_data();
    void stopRequest();
    void runnerIgnoringTerminationIsKilled();
    void markerBecomesEvent();
    void eventsInTheOrderTheyHappened();
    void refusals_data();
    void refusals();
    void helpAndVersion_data();
    void helpAndVersion();
    void unopenableOutputExitsWithThree_data();
    void unopenableOutputExitsWithThree();
};

// exitCode is kal-session's own exit code: 0 only for "completed", 1 otherwise. code and hex are
// the recorded process code and its hex form.
void RecorderEndsTest::ends_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("missingRunner");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QStringList>("events");

    const QStringList normal{"process_started", "process_exit"};
    QTest::newRow("completed") << "print loading\nexit 0" << false << 0 << "completed" << 0 << "0"
                               << normal;
    QTest::newRow("nonzero exit") << "print loading\nexit 3" << false << 1 << "nonzero_exit" << 3
                                  << "3" << normal;
    // The hex form is lower-case with no padding: 255 becomes "ff".
    QTest::newRow("exit 255") << "exit 255" << false << 1 << "nonzero_exit" << 255 << "ff"
                              << normal;
    // A crash is also reported as a process error before the exit.
    const QStringList crash{"process_started", "process_error", "process_exit"};
    // A crash records the signal number as the code: SIGSEGV is 11, hex "b".
    QTest::newRow("crashed by SIGSEGV") << "print loading\ncrash SEGV" << false << 1 << "crashed"
                                        << 11 << "b" << crash;
    QTest::newRow("crashed by SIGABRT") << "crash ABRT" << false << 1 << "crashed" << 6 << "6"
                                        << crash;
    // A runner that never starts records -1, written in hex as its 32-bit form "ffffffff". No
    // process_started event comes first.
    QTest::newRow("missing runner") << "exit 0" << true << 1 << "failed_to_start" << -1
                                    << "ffffffff" << QStringList{"process_error", "process_exit"};
}

void RecorderEndsTest::ends()
{
    QFETCH(QString, script);
    QFETCH(bool, missingRunner);
    QFETCH(int, exitCode);
    QFETCH(QString, state);
    QFETCH(int, code);
    QFETCH(QString, hex);
    QFETCH(QStringList, events);

    QTemporaryDir root;
    // For the missing-runner row, a runner path under root is passed that nothing creates.
    const Run run = record(root.path(), script, {},
                           missingRunner ? root.path() + "/build/bin/ps2EntryRunner" : QString());
    QCOMPARE(run.exitCode, exitCode);
    const QJsonObject session = SessionDiagnostics::readJson(run.folder + "/session.json");
    QCOMPARE(session.value("state").toString(), state);
    QCOMPARE(session.value("exit_code").toInt(), code);
    QCOMPARE(session.value("exit_code_hex").toString(), hex);
    // The default of true makes a missing key fail as well; the key must be present and false.
    QCOMPARE(session.value("stop_requested").toBool(true), false);
    QVERIFY(QDateTime::fromString(session.value("ended_utc").toString(), Qt::ISODateWithMs)
                .isValid());
    QCOMPARE(eventTypes(run.folder), events);
    const QJsonObject exit = firstEvent(run.folder, "process_exit");
    QCOMPARE(exit.value("code").toInt(), code);
    QCOMPARE(exit.value("state").toString(), state);
    if (missingRunner) {
        const QJsonObject error = firstEvent(run.folder, "process_error");
        // The start failure is reported with code 0 and a non-empty message.
        QCOMPARE(error.value("code").toInt(), 0);
        QVERIFY(!error.value("message").toString().isEmpty());
        QVERIFY(!session.contains("started_utc"));
    } else {
        QVERIFY(session.contains("started_utc"));
        // Each runner output line lands in runtime.log after a prefix ending in "]". Scripts with
        // no "loading" line skip this check.
        QVERIFY(readFile(run.folder + "/runtime.log").contains("] loading\n")
                || !script.contains("loading"));
    }
    // The summary is written on the way out, and the launcher's reading agrees with the file.
    QCOMPARE(SessionDiagnostics::readJson(run.folder + "/summary.json").value("state").toString(),
             state);
    QVERIFY(QFile::exists(run.folder + "/RESUMO.txt"));
    // The launcher's metadata reader must see the same state and no mark of an incomplete write.
    QCOMPARE(SessionDiagnostics::sessionMetadata(run.folder).value("state").toString(), state);
    QVERIFY(!SessionDiagnostics::sessionMetadata(run.folder).contains("final_metadata_incomplete"));
}

void RecorderEndsTest::recordsSessionFacts()
{
    QTemporaryDir root;
    // A build folder like the pipeline's: the runner in <build>/bin with CMakeCache.txt beside bin.
    const QString runner = root.path() + "/build/bin/ps2EntryRunner";
    QDir().mkpath(root.path() + "/build/bin");
    // The runner is a copy of the fake one inside the build folder, so runner_sha256 must be the
    // hash of this copy.
    QVERIFY(QFile::copy(fakeRunner(), runner));
    // Only well-formed NAME:TYPE=value entries survive, and only these three keys are recorded.
    // The flags value is trimmed, and the repository path in it is redacted.
    writeFile(root.path() + "/build/CMakeCache.txt",
              "# comment: not=an entry\nCMAKE_BUILD_TYPE:STRING=Release\n"
              "CMAKE_CXX_FLAGS:STRING=  -march=x86-64-v2 -I" + root.path().toUtf8() + "/repo/include  \n"
              "VE2R_PGO_MODE:STRING=use=profile\nOTHER:BOOL=ON\n:EMPTY=1\nNOCOLON=1\n");
    // The commented commit line is skipped, and of the two real ones the first is kept.
    writeFile(root.path() + "/repo/engine/runtime.toml",
              "[runtime]\nurl = \"https://example.org/r.git\"\n# commit = \"deadbeef\"\n"
              "commit = \"0123456789abcdef0123456789abcdef01234567\"\ncommit = \"ffff\"\n");
    writeFile(root.path() + "/repo/tools/pipeline/toolchains.json", "{}\n");
    // Only .patch files are hashed; notes.txt is left out.
    writeFile(root.path() + "/repo/engine/patches/b.patch", "b");
    writeFile(root.path() + "/repo/engine/patches/a.patch", "abc");
    writeFile(root.path() + "/repo/engine/patches/notes.txt", "x");
    writeFile(root.path() + "/game/SCUS_904.21", "ELF");

    QProcessEnvironment extra;
    extra.insert("KAL_PERF_DIAG", "0");
    // The value is 200 characters long; it is recorded cut to 128.
    extra.insert("VE2R_GS_RENDERER", QString(200, QLatin1Char('r')));
    extra.insert("KAL_AUDIO_VOLUME", root.path() + "/repo/volume"); // a path: redacted
    // Variables outside the recorded set never reach runtime_environment.
    extra.insert("UNRECORDED_VARIABLE", "1");
    // gs_renderer is the text inside the outermost parentheses of the gs-hw line, with its nested
    // parentheses kept.
    const Run run = record(root.path(), "print [gs-hw] render-target renderer ready, scale 2.0 "
                                        "(Mesa llvmpipe (LLVM 15, 256 bits))\nexit 0",
                           extra, runner);
    QCOMPARE(run.exitCode, 0);
    const QJsonObject session = SessionDiagnostics::readJson(run.folder + "/session.json");
    QCOMPARE(session.value("schema").toInt(), 1);
    QCOMPARE(session.value("launcher_version").toString(), QStringLiteral("0.6.1"));
    QVERIFY(!session.value("os").toString().isEmpty());
    QVERIFY(!session.value("kernel").toString().isEmpty());
    QVERIFY(session.value("logical_cpus").toInt() >= 1);
    QVERIFY(session.value("physical_ram_bytes").toDouble() > 0);
    // The key must hold an array, even if it is empty.
    QVERIFY(session.value("display_adapters_not_selected_renderer").isArray());
    QCOMPARE(session.value("runner_sha256").toString(), SessionDiagnostics::sha(runner));
    QCOMPARE(session.value("elf_sha256").toString(),
             SessionDiagnostics::sha(root.path() + "/game/SCUS_904.21"));
    QCOMPARE(session.value("runtime_pin_sha256").toString(),
             SessionDiagnostics::sha(root.path() + "/repo/engine/runtime.toml"));
    QCOMPARE(session.value("toolchain_manifest_sha256").toString(),
             SessionDiagnostics::sha(root.path() + "/repo/tools/pipeline/toolchains.json"));
    QCOMPARE(session.value("runtime_commit").toString(),
             QStringLiteral("0123456789abcdef0123456789abcdef01234567"));
    const QJsonObject cache = session.value("build_cache_snapshot").toObject();
    // QJsonObject returns its keys sorted, so this checks the set of recorded keys rather than
    // their order.
    QCOMPARE(cache.keys(), (QStringList{"CMAKE_BUILD_TYPE", "CMAKE_CXX_FLAGS", "VE2R_PGO_MODE"}));
    // The surrounding spaces are gone, and "<root>/repo" is replaced by "<path>".
    QCOMPARE(cache.value("CMAKE_CXX_FLAGS").toString(),
             QStringLiteral("-march=x86-64-v2 -I<path>/include"));
    QCOMPARE(cache.value("VE2R_PGO_MODE").toString(), QStringLiteral("use=profile"));
    const QJsonObject patches = session.value("source_patch_sha256").toObject();
    QCOMPARE(patches.keys(), (QStringList{"a.patch", "b.patch"}));
    // This is the SHA-256 digest of "abc", the three bytes written to a.patch.
    QCOMPARE(patches.value("a.patch").toString(),
             QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    QVERIFY(session.value("source_snapshot_note").toString().startsWith("Source/configuration"));
    const QJsonObject environment = session.value("runtime_environment").toObject();
    QCOMPARE(environment.value("KAL_PERF_DIAG").toString(), QStringLiteral("0"));
    QCOMPARE(environment.value("VE2R_GS_RENDERER").toString(), QString(128, QLatin1Char('r')));
    // A value that is a path under the repository has that prefix redacted to "<path>".
    QCOMPARE(environment.value("KAL_AUDIO_VOLUME").toString(), QStringLiteral("<path>/volume"));
    QVERIFY(!environment.contains("UNRECORDED_VARIABLE"));
    QCOMPARE(session.value("gs_renderer").toString(),
             QStringLiteral("Mesa llvmpipe (LLVM 15, 256 bits)"));

    // Samples: one at the start and one at the end, the first with the runner's counters.
    const QList<QJsonObject> metrics = readLines(run.folder + "/metrics.jsonl");
    QList<QJsonObject> samples;
    for (const QJsonObject &record : metrics) {
        if (record.value("type") == "host_process")
            samples.append(record);
    }
    // At least one sample is taken while the runner runs and one after it ends.
    QVERIFY(samples.size() >= 2);
    QCOMPARE(samples.first().value("process_running").toBool(), true);
    QCOMPARE(samples.first().value("process_counters_available").toBool(), true);
    QVERIFY(samples.first().value("system_available_ram_bytes").toDouble() > 0);
    QVERIFY(samples.first().contains("ac_line_status"));
    // The last sample is taken after the exit, so the runner is no longer running.
    QCOMPARE(samples.last().value("process_running").toBool(), false);
}

// A runner that dies by SIGTERM is recorded as crashed with code 15. A runner told to exit 0 on
// SIGTERM ends "completed", with no process_error.
void RecorderEndsTest::stopRequest_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("terminated by SIGTERM")
        << "print up\nforever" << "crashed" << 15
        << QStringList{"process_started", "stop_requested", "process_error", "process_exit"};
    QTest::newRow("exits cleanly on SIGTERM")
        << "term-exit 0\nprint up\nforever" << "completed" << 0
        << QStringList{"process_started", "stop_requested", "process_exit"};
}

void RecorderEndsTest::stopRequest()
{
    QFETCH(QString, script);
    QFETCH(QString, state);
    QFETCH(int, code);
    QFETCH(QStringList, events);
    QTemporaryDir root;
    LiveSession live(root.path(), script);
    QVERIFY(live.waitForEvent("process_started"));
    // A stop.request file in the session folder is the request. kal-session deletes it once it
    // acts on it, as checked below.
    writeFile(live.folder + "/stop.request", "stop\n");
    QVERIFY(live.process.waitForFinished(20000));
    // kal-session exits 0 only when the play completed.
    QCOMPARE(live.process.exitCode(), state == "completed" ? 0 : 1);

    QVERIFY(!QFile::exists(live.folder + "/stop.request"));
    QCOMPARE(eventTypes(live.folder), events);
    const QJsonObject session = SessionDiagnostics::readJson(live.folder + "/session.json");
    QCOMPARE(session.value("state").toString(), state);
    QCOMPARE(session.value("exit_code").toInt(), code);
    QCOMPARE(session.value("stop_requested").toBool(), true);
}

void RecorderEndsTest::runnerIgnoringTerminationIsKilled()
{
    QTemporaryDir root;
    // ignore-term comes before the print, so seeing "stubborn" in the log means the runner already
    // ignores SIGTERM when the request arrives.
    LiveSession live(root.path(), "ignore-term\nprint stubborn\nforever");
    QVERIFY(live.waitForEvent("process_started"));
    ESPERAR(readFile(live.folder + "/runtime.log").contains("stubborn"), 15000);
    writeFile(live.folder + "/stop.request", "stop\n");
    QVERIFY(live.waitForEvent("stop_requested"));
    // A second request while stopping stays unanswered: its file is left alone.
    writeFile(live.folder + "/stop.request", "stop\n");
    QVERIFY(live.process.waitForFinished(20000));
    QCOMPARE(live.process.exitCode(), 1);
    QVERIFY(QFile::exists(live.folder + "/stop.request"));

    QCOMPARE(eventTypes(live.folder),
             (QStringList{"process_started", "stop_requested", "forced_termination",
                          "process_error", "process_exit"}));
    const qint64 stopAt = firstEvent(live.folder, "stop_requested").value("elapsed_ms").toInteger();
    const qint64 killAt =
        firstEvent(live.folder, "forced_termination").value("elapsed_ms").toInteger();
    // At least 5000 ms must pass between the stop request and the forced kill, giving the runner
    // that long to exit on its own.
    QVERIFY2(killAt - stopAt >= 5000, qPrintable(QString::number(killAt - stopAt)));
    const QJsonObject session = SessionDiagnostics::readJson(live.folder + "/session.json");
    QCOMPARE(session.value("state").toString(), QStringLiteral("crashed"));
    // The forced kill is recorded as signal 9.
    QCOMPARE(session.value("exit_code").toInt(), 9);
    QCOMPARE(session.value("stop_requested").toBool(), true);
}

// A runner that writes its first lines at once, while kal-session is not scheduled until they
// are in its pipe (its event loop's first wait comes late): the lines' events still come after
// "process_started".
void RecorderEndsTest::eventsInTheOrderTheyHappened()
{
    QTemporaryDir root;
    QProcessEnvironment late;
    late.insert("LD_PRELOAD", KAL_FIRST_WAIT_LATE);
    // Three runs in a row, since the late first wait may not reorder events on every run.
    for (int run = 0; run < 3; ++run) {
        const Run done = record(root.path(),
                                "print texture upload error in slot 4\n"
                                "print [kal-frame] window=12 max_ms=140.5 over_100=3\n"
                                "exit 0",
                                late);
        QCOMPARE(done.exitCode, 0);
        // The texture error line becomes a warning candidate, and the kal-frame line becomes a
        // long-interval window. Both must follow process_started.
        QCOMPARE(eventTypes(done.folder), (QStringList{"process_started", "runtime_warning_candidate",
                                                       "long_guest_interval_window", "process_exit"}));
    }
}

void RecorderEndsTest::markerBecomesEvent()
{
    QTemporaryDir root;
    // term-exit 0 makes the final stop request end the play with exit 0.
    LiveSession live(root.path(), "term-exit 0\nprint up\nforever");
    QVERIFY(live.waitForEvent("process_started"));
    // mark leaves a marker.request file that kal-session consumes and deletes.
    QVERIFY(SessionDiagnostics::mark(live.folder,
                                     R"(boss door at C:\Users\ana\save, mail ana@example.com)"));
    QVERIFY(live.waitForEvent("player_marker"));
    ESPERAR(!QFile::exists(live.folder + "/marker.request"), 15000);
    const QJsonObject marker = firstEvent(live.folder, "player_marker");
    // The note is redacted: the user's home folder becomes "<user>" and the mail address becomes
    // "<email>".
    QCOMPARE(marker.value("note").toString(), QStringLiteral(R"(boss door at <user>\save, mail <email>)"));
    QVERIFY(QDateTime::fromString(marker.value("requested_utc").toString(), Qt::ISODateWithMs)
                .isValid());
    QVERIFY(marker.contains("utc"));
    QVERIFY(marker.contains("elapsed_ms"));
    writeFile(live.folder + "/stop.request", "stop\n");
    QVERIFY(live.process.waitForFinished(20000));
    QCOMPARE(live.process.exitCode(), 0);
}

void RecorderEndsTest::refusals_data()
{
    // Each "@" in the arguments is replaced by the session folder. kal-session must exit 2, write
    // nothing to standard output, and leave the folder untouched.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("validSession");
    QTest::addColumn<QString>("message"); // what standard error must hold
    const QString usage = QStringLiteral("Usage: kal-session");
    QTest::newRow("no arguments") << QStringList() << true << usage;
    QTest::newRow("three arguments") << QStringList{"@", "runner", "elf"} << true << usage;
    QTest::newRow("five arguments") << QStringList{"@", "runner", "elf", "repo", "x"} << true << usage;
    QTest::newRow("not a session") << QStringList{"@", "runner", "elf", "repo"} << false
                                   << "is not a valid session folder";
    QTest::newRow("export, two arguments") << QStringList{"--export", "@"} << true << usage;
    // Exporting needs a recorded session; this folder holds only the prepared session.json.
    QTest::newRow("export of a non-session") << QStringList{"--export", "@", "@/out.zip"} << false
                                             << "No recorded session is available.";
    // --help accepts no further arguments.
    QTest::newRow("help with more") << QStringList{"--help", "x"} << true << usage;
}

void RecorderEndsTest::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, validSession);
    QFETCH(QString, message);
    QTemporaryDir root;
    const QString folder = SessionDiagnostics::create(root.path(), {});
    // A schema of 2 differs from the schema 1 that recorded sessions carry, so the folder is
    // refused as a session.
    if (!validSession)
        writeFile(folder + "/session.json", R"({"schema": 2, "state": "prepared"})");
    const QByteArray before = readFile(folder + "/session.json");
    for (QString &argument : arguments)
        argument.replace("@", folder);
    QProcess process;
    process.start(kalSession(), arguments);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(errors.contains(message), qPrintable(errors));
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    // Only session.json may remain, so no log or event file is created before the refusal.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"session.json"});
    QCOMPARE(readFile(folder + "/session.json"), before);
}

void RecorderEndsTest::helpAndVersion_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("pattern");
    // [\s\S]* spans newlines. The help must start with the usage line, mention --export, and state
    // that it exits with 0.
    QTest::newRow("help") << "--help" << "^Usage: kal-session <session folder>[\\s\\S]*--export[\\s\\S]*exits with 0";
    // The version output is exactly one line: the name and three dot-separated numbers.
    QTest::newRow("version") << "--version" << "^kal-session [0-9]+\\.[0-9]+\\.[0-9]+\n$";
}

void RecorderEndsTest::helpAndVersion()
{
    QFETCH(QString, argument);
    QFETCH(QString, pattern);
    QProcess process;
    process.start(kalSession(), {argument});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(QRegularExpression(pattern).match(output).hasMatch(), qPrintable(output));
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

void RecorderEndsTest::unopenableOutputExitsWithThree_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder as metrics.jsonl") << "metrics.jsonl" << "folder";
    // A FIFO nobody reads would block the open for ever; a link would write elsewhere.
    QTest::newRow("FIFO as runtime.log") << "runtime.log" << "fifo";
    QTest::newRow("link as events.jsonl") << "events.jsonl" << "link";
}

void RecorderEndsTest::unopenableOutputExitsWithThree()
{
    QFETCH(QString, output);
    QFETCH(QString, kind);
    QTemporaryDir root;
    const QString folder = SessionDiagnostics::create(root.path(), {});
    const QString path = folder + "/" + output;
    const QString outside = root.path() + "/outside.txt";
    writeFile(outside, "mine\n");
    // Each row puts something other than a plain file where the output must go.
    if (kind == "folder")
        QVERIFY(QDir().mkpath(path)); // a folder where a file must go
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(outside, path));
    const QByteArray before = readFile(folder + "/session.json");
    QProcess process;
    process.start(kalSession(), {folder, fakeRunner(), root.path() + "/game.elf", root.path()});
    // If kal-session blocks, for instance on opening the FIFO, it is killed so that the test fails
    // instead of hanging.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        QFAIL("kal-session hangs on its outputs");
    }
    // Exit code 3 means an output could not be opened. Neither session.json nor the file behind
    // the link may have been written.
    QCOMPARE(process.exitCode(), 3);
    QCOMPARE(readFile(folder + "/session.json"), before);
    QCOMPARE(readFile(outside), QByteArray("mine\n"));
}

QTEST_GUILESS_MAIN(RecorderEndsTest)
#include "tst_recorder_ends.moc"
