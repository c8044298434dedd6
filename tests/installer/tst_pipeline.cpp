// Pipeline runs through the stand-in pwsh and build.ps1: the line protocol as real output
// arrives (split writes, CR LF, a last line without newline), the command line, exit codes
// 0, script code, -1 and -2, refusals, cancel of a whole process tree, and a full install
// whose files the inventory then finds.
#include "esperar.h"
#include "installer_backend.h"
#include "installer_test.h"
#include "lanzador.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using installer_test::readJson;

// Records every signal of a backend as text, in order.
class Recorder : public QObject
{
    Q_OBJECT
public:
    // Connects to every backend signal and appends one tagged entry per emission, so a test can
    // compare a whole run's sequence with a single QCOMPARE. The lambdas capture the backend by
    // reference, so the backend must outlive any emission that reaches them.
    explicit Recorder(InstallerBackend &backend)
    {
        connect(&backend, &InstallerBackend::stepChanged, this, [this](const QString &s) { events << "step:" + s; });
        connect(&backend, &InstallerBackend::progress, this,
                [this](int d, int t) { events << QStringLiteral("progress:%1/%2").arg(d).arg(t); });
        connect(&backend, &InstallerBackend::statusText, this, [this](const QString &s) { events << "status:" + s; });
        connect(&backend, &InstallerBackend::logLine, this, [this](const QString &s) { events << "log:" + s; });
        // The entry reads running() when the signal arrives, so it records the value after the
        // change, not the signal's cause.
        connect(&backend, &InstallerBackend::runningChanged, this, [this, &backend]() {
            events << QStringLiteral("running:%1").arg(backend.running() ? "true" : "false");
        });
        // runningAtFinish samples running() inside the finished handler; protocol() expects false,
        // so running must drop before finished is emitted.
        connect(&backend, &InstallerBackend::finished, this, [this, &backend](bool ok, int code) {
            events << QStringLiteral("finished:%1/%2").arg(ok ? "true" : "false").arg(code);
            runningAtFinish = backend.running();
            ++finishedCount;
        });
    }
    // qWaitFor keeps the event loop turning while it polls, so queued signals from the run can
    // arrive. It returns false if no finish comes within the limit. Tests reset finishedCount to 0
    // before a second run, or an earlier finish would satisfy this at once.
    bool waitFinished(int ms = 60000)
    {
        return QTest::qWaitFor([this]() { return finishedCount > 0; }, ms);
    }
    QStringList events;
    // Starts true so that the !runningAtFinish check only passes once a finished handler has
    // actually run and seen running() false.
    bool runningAtFinish = true;
    int finishedCount = 0;
};

class TestPipeline : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls initMain before it creates the application object, so the isolation covers
    // the whole test process.
    static void initMain() { installer_test::isolateEnvironment(); }

private:
    static void prepare(TestCheckout &checkout, const QJsonObject &build)
    {
        checkout.addGameToml();
        checkout.installStandins();
        checkout.setStandinConfig({{"build", build}});
    }

private slots:
    void protocol()
    {
        TestCheckout checkout;
        // Each feed entry pairs a chunk of raw output with a number. Lines are split across chunks
        // on purpose: "half a li"/"ne" and "@@sta"/"tus 5 of 9" must each be joined into one line
        // before parsing. The last chunk ends without a newline.
        const QJsonArray feed{
            QJsonArray{"=== build the game ===\n@@progress 3 10\n", 40},
            QJsonArray{"@@progress 3  10\n@@progress x 10\n@@progress 99999999999 10\n", 40},
            QJsonArray{"@@progress\n@@progress 1 2 3\n=== build\n=== ===\n", 40},
            QJsonArray{"@@status compiling\r\n\n   \n", 40},
            QJsonArray{"half a li", 150},
            QJsonArray{"ne\n  padded log  \n@@STATUS lower\n@@sta", 150},
            QJsonArray{"tus 5 of 9\n@@progress 4 7\n=== package ===\n@@status done", 40},
        };
        prepare(checkout, {{"feed", feed}, {"exit", 0}});
        InstallerBackend backend(checkout.root());
        Recorder recorder(backend);
        QVERIFY(backend.run("build", {}));
        QVERIFY(backend.running());
        QCOMPARE(backend.stages(), "build");
        QVERIFY(recorder.waitFinished());
        // Traced from the feed: the three progress lines of the second chunk give two
        // progress:0/10 events and no log line. A bare "@@progress" and an unclosed or empty "==="
        // heading are logged as text, and "@@progress 1 2 3" gives no event. The CR is stripped,
        // and empty or blank lines vanish. The padded line is trimmed, and "@@STATUS" is
        // case-sensitive. The final unterminated "@@status done" is logged rather than parsed.
        QCOMPARE(recorder.events, (QStringList{
                                      "running:true",
                                      "step:build the game",
                                      "progress:3/10",
                                      "progress:0/10",
                                      "progress:0/10",
                                      "log:@@progress",
                                      "log:=== build",
                                      "log:=== ===",
                                      "status:compiling",
                                      "log:half a line",
                                      "log:padded log",
                                      "log:@@STATUS lower",
                                      "status:5 of 9",
                                      "progress:4/7",
                                      "step:package",
                                      "log:@@status done",
                                      "running:false",
                                      "finished:true/0",
                                  }));
        QVERIFY(!recorder.runningAtFinish);
        // stages() still names the last run after it has ended.
        QCOMPARE(backend.stages(), "build");

        // The run as the window binds to it: the last step, whose count and status start again
        // (nothing counted or said since it began), the log with the steps' lines, and how it ended.
        QCOMPARE(backend.step(), "package");
        QCOMPARE(backend.done(), 0);
        QCOMPARE(backend.total(), 0);
        QCOMPARE(backend.status(), "");
        // The log keeps step headings, as an em dash before the title, and plain lines. Status and
        // progress lines never enter it.
        QCOMPARE(backend.log(), (QStringList{"\u2014 build the game", "@@progress", "=== build", "=== ===",
                                             "half a line", "padded log", "@@STATUS lower", "\u2014 package",
                                             "@@status done"}));
        QCOMPARE(backend.ending(), "succeeded");
        QCOMPARE(backend.exitCode(), 0);
    }

    // The log keeps the last lines only, and a new run starts with an empty one.
    void logIsCapped()
    {
        TestCheckout checkout;
        QByteArray lines;
        for (int i = 0; i < InstallerBackend::kLogLines + 100; ++i)
            lines += "line " + QByteArray::number(i) + "\n";
        // A non-zero exit from the script gives ending "failed" and passes the script's own code
        // through exitCode().
        prepare(checkout, {{"feed", QJsonArray{QJsonArray{QString::fromLatin1(lines), 0}}}, {"exit", 3}});
        InstallerBackend backend(checkout.root());
        Recorder recorder(backend);
        QVERIFY(backend.run("build", {}));
        QVERIFY(recorder.waitFinished());
        QCOMPARE(backend.log().size(), InstallerBackend::kLogLines);
        QCOMPARE(backend.log().first(), "line 100");
        QCOMPARE(backend.log().last(), QStringLiteral("line %1").arg(InstallerBackend::kLogLines + 99));
        QCOMPARE(backend.ending(), "failed");
        QCOMPARE(backend.exitCode(), 3);

        // The spy is made before the second run. The empty log and ending checked right after
        // run() show that the reset happens inside run(), before it returns.
        QSignalSpy logChanged(&backend, &InstallerBackend::logChanged);
        // Without this reset, waitFinished would return at once on the first run's finish.
        recorder.finishedCount = 0;
        QVERIFY(backend.run("build", {}));
        QVERIFY(backend.log().isEmpty());
        QCOMPARE(backend.ending(), "");
        QVERIFY(logChanged.count() >= 1);
        QVERIFY(recorder.waitFinished());
    }

    void commandLine_data()
    {
        QTest::addColumn<QVariantMap>("options");
        // Across the rows, the order of arguments is fixed whatever order the map holds. -Game and
        // -Toolchain clang always appear, and -Config defaults to Release. isos are joined with
        // '|'. An empty list, an empty xdelta, a false ltcg and unknown keys add nothing.
        QTest::addColumn<QStringList>("expected"); // the script's arguments after -File <script>
        QTest::newRow("defaults") << QVariantMap{}
                                  << QStringList{"-Game", "kal1", "-Stages", "tools,fetch", "-Config", "Release",
                                                 "-Toolchain", "clang"};
        QTest::newRow("everything")
            << QVariantMap{{"isos", QStringList{"/d/a b.iso", "/d/c.chd"}}, {"xdelta", "/p/fix.xdelta"},
                           {"config", "Debug"}, {"ltcg", true}, {"unknown", 5}}
            << QStringList{"-Game", "kal1", "-Stages", "tools,fetch", "-Discs", "/d/a b.iso|/d/c.chd", "-Xdelta",
                           "/p/fix.xdelta", "-Config", "Debug", "-Toolchain", "clang", "-Ltcg"};
        QTest::newRow("empty lists and false")
            << QVariantMap{{"isos", QStringList{}}, {"xdelta", ""}, {"ltcg", false}}
            << QStringList{"-Game", "kal1", "-Stages", "tools,fetch", "-Config", "Release", "-Toolchain", "clang"};
    }
    void commandLine()
    {
        QFETCH(QVariantMap, options);
        QFETCH(QStringList, expected);
        TestCheckout checkout;
        prepare(checkout, {{"feed", QJsonArray()}, {"exit", 0}});
        checkout.write("data/toolchain.txt", "msvc\n"); // the run is always a clang run
        InstallerBackend backend(checkout.root());
        Recorder recorder(backend);
        QVERIFY(backend.run("tools,fetch", options));
        QVERIFY(recorder.waitFinished());
        const QJsonObject run = readJson(checkout.path("tools/pipeline/last-run.json")).object();
        QStringList pwsh;
        for (const QJsonValue &v : run.value("pwsh").toArray())
            pwsh << v.toString();
        // PowerShell gets -NoProfile, -ExecutionPolicy Bypass and -File with the absolute script
        // path, and the script's own arguments follow. The working folder must be the checkout
        // root.
        QCOMPARE(pwsh, (QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-File",
                                    checkout.root() + "/tools/pipeline/build.ps1"} + expected));
        QCOMPARE(run.value("cwd").toString(), checkout.root());
    }

    void exitCodes_data()
    {
        QTest::addColumn<QJsonObject>("behaviour");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("ending");
        QTest::newRow("success") << QJsonObject{{"pace", 0}} << true << 0 << "succeeded";
        QTest::newRow("failed stage") << QJsonObject{{"failStage", "fetch"}, {"exit", 3}} << false << 3 << "failed";
        // A vanished script maps a failing exit to code -2 and ending "scriptGone". The next row
        // shows that an exit of 0 still counts as success, even though the script has deleted
        // itself.
        QTest::newRow("script deleted itself") << QJsonObject{{"deleteSelf", true}, {"exit", 1}} << false << -2
                                               << "scriptGone";
        QTest::newRow("script deleted itself, exit 0") << QJsonObject{{"deleteSelf", true}, {"exit", 0}} << true << 0
                                                       << "succeeded";
    }
    void exitCodes()
    {
        QFETCH(QJsonObject, behaviour);
        QFETCH(bool, ok);
        QFETCH(int, code);
        QFETCH(QString, ending);
        TestCheckout checkout;
        prepare(checkout, behaviour);
        InstallerBackend backend(checkout.root());
        Recorder recorder(backend);
        QVERIFY(backend.run("tools,fetch", {}));
        QVERIFY(recorder.waitFinished());
        // Whatever the outcome, the run must end with running:false then exactly one finished,
        // carrying the expected ok flag and code.
        QCOMPARE(recorder.events.last(), QStringLiteral("finished:%1/%2").arg(ok ? "true" : "false").arg(code));
        QCOMPARE(recorder.events.at(recorder.events.size() - 2), "running:false");
        QCOMPARE(recorder.finishedCount, 1);
        QCOMPARE(backend.ending(), ending);
        QCOMPARE(backend.exitCode(), code);
    }

    void scriptMissingAtStart()
    {
        TestCheckout checkout;
        prepare(checkout, {{"feed", QJsonArray()}, {"exit", 0}});
        InstallerBackend backend(checkout.root());
        Recorder recorder(backend);
        QVERIFY(backend.run("tools", {}));
        QVERIFY(recorder.waitFinished());
        // The first run leaves stages() at "tools" and the script in place; only after it ends is
        // build.ps1 removed.
        QVERIFY(QFile::remove(checkout.path("tools/pipeline/build.ps1")));
        recorder.events.clear();
        recorder.finishedCount = 0;

        // run() still returns true when the script is missing. No running change is emitted, and
        // the failure arrives later as a lone finished:false/-2. stages() keeps the previous run's
        // value.
        QVERIFY(backend.run("native", {}));
        QVERIFY(recorder.events.isEmpty()); // queued: nothing before run() has returned
        QVERIFY(!backend.running());
        QVERIFY(recorder.waitFinished());
        QCOMPARE(recorder.events, QStringList{"finished:false/-2"});
        QCOMPARE(backend.stages(), "tools");
        QCOMPARE(backend.ending(), "scriptGone");
    }

    void powerShellMissing()
    {
        TestCheckout checkout;
        prepare(checkout, {});
        const QByteArray path = qgetenv("PATH");
        // With PATH pointing at a folder that does not exist, pwsh cannot be found when the run
        // starts. PATH is restored before any QVERIFY, because a failing check returns early and
        // would leave it broken for later tests.
        qputenv("PATH", "/nonexistent-folder");
        InstallerBackend backend(checkout.root());
        Recorder recorder(backend);
        const bool started = backend.run("tools", {});
        qputenv("PATH", path);
        QVERIFY(started);
        QVERIFY(recorder.waitFinished());
        // The start failure yields exactly four events: running:true, one non-empty log line,
        // running:false and finished:false/-1. The ending is "failed".
        QCOMPARE(recorder.events.size(), 4);
        QCOMPARE(recorder.events.at(0), "running:true");
        QVERIFY(recorder.events.at(1).startsWith("log:"));
        QVERIFY(recorder.events.at(1).size() > 4);
        QCOMPARE(recorder.events.mid(2), (QStringList{"running:false", "finished:false/-1"}));
        QVERIFY(!backend.running());
        QCOMPARE(backend.ending(), "failed");
    }

    void refusalsWhileBusy()
    {
        TestCheckout checkout;
        prepare(checkout, {{"feed", QJsonArray{QJsonArray{"working\n", 1500}}}, {"exit", 0}});
        checkout.addPortablePython();
        const QString disc = checkout.writeDiscImage("discs/a.iso", {{"region", "NTSC-U"}});
        InstallerBackend backend(checkout.root());
        Recorder recorder(backend);
        QSignalSpy identifying(&backend, &InstallerBackend::identifyingChanged);
        QSignalSpy identified(&backend, &InstallerBackend::identified);
        QVERIFY(backend.run("build", {}));
        // While a run is active, a second run, identify and applyUpdate are all refused. The spies
        // show that identify emits nothing at all, and stages() keeps the running job's value.
        QVERIFY(!backend.run("native", {}));
        QCOMPARE(backend.stages(), "build");
        backend.identify({disc});
        QVERIFY(!backend.identifying());
        QVERIFY(!backend.applyUpdate("https://example.org/u.zip", "00", "9.9.9"));
        QVERIFY(recorder.waitFinished());
        QCOMPARE(recorder.finishedCount, 1);
        QCOMPARE(identifying.count(), 0);
        QCOMPARE(identified.count(), 0);
        QCOMPARE(backend.stages(), "build");
    }

    void cancelEndsTheWholeTree()
    {
        TestCheckout checkout;
        prepare(checkout, {{"spawn", true}});
        InstallerBackend backend(checkout.root());
        Recorder recorder(backend);
        QVERIFY(backend.run("build", {}));
        const QString spawned = checkout.path("tools/pipeline/spawned.json");
        QVERIFY(QTest::qWaitFor([&]() { return !readJson(spawned).object().isEmpty(); }, 30000));
        const QJsonObject pids = readJson(spawned).object();
        const QList<qint64> tree{pids.value("script").toInteger(), pids.value("child").toInteger(),
                                 pids.value("grandchild").toInteger()};
        for (qint64 pid : tree)
            QVERIFY2(installer_test::processAlive(pid), qPrintable(QString::number(pid)));

        backend.cancel();
        // No wait comes between cancel() and these checks, so all three processes must already be
        // gone when cancel() returns.
        for (qint64 pid : tree)
            QVERIFY2(!installer_test::processAlive(pid), qPrintable(QString::number(pid)));
        QVERIFY(recorder.waitFinished());
        // A cancelled run reports failure with a code other than 0, yet its ending is "cancelled",
        // not "failed".
        QCOMPARE(recorder.events.last().section('/', 0, 0), "finished:false");
        QVERIFY(recorder.events.last() != "finished:false/0");
        QVERIFY(!backend.running());
        // A cancel the player asked for is not a failure.
        QCOMPARE(backend.ending(), "cancelled");
        backend.cancel(); // nothing to cancel any more
    }

    void fullInstall()
    {
        TestCheckout checkout;
        prepare(checkout, {});
        QTemporaryDir builds;
        // Build output goes under "kb" in a temporary directory, outside the checkout, and is
        // removed along with `builds`.
        checkout.write("data/build-root.txt", builds.path().toUtf8() + "/kb\n");
        const QString disc = checkout.writeDiscImage("discs/Kaldrith (USA).iso", {{"region", "NTSC-U"}});
        InstallerBackend backend(checkout.root());
        // Before any run, the environment reports tools as absent; after the full run, tools,
        // runtime, game and discs must all be present.
        QVERIFY(!backend.environment().value("tools").toBool());
        Recorder recorder(backend);
        QVERIFY(backend.run("tools,fetch,discs,vu1disc,configure,recomp,sync,build,optimize",
                            {{"isos", QStringList{disc}}, {"config", "Release"}}));
        QVERIFY(recorder.waitFinished());
        QCOMPARE(recorder.events.last(), "finished:true/0");
        for (const char *step : {"step:build tools", "step:recompile the executable", "step:build the game",
                                 "step:VU1 microcode from the disc", "step:native VU1 code", "status:done"})
            QVERIFY2(recorder.events.contains(step), step);
        // Counts only well-formed progress entries, two integers separated by a slash. A full
        // install must report more than ten of them.
        QVERIFY(recorder.events.filter(QRegularExpression("^progress:\\d+/\\d+$")).size() > 10);

        const QVariantMap env = backend.environment();
        for (const char *key : {"tools", "runtime", "game", "discs"})
            QVERIFY2(env.value(key).toBool(), key);
        const QVariantList entries = backend.languages();
        QCOMPARE(entries.size(), 1);
        const QVariantMap entry = entries.first().toMap();
        QCOMPARE(entry.value("language").toString(), "en");
        QCOMPARE(entry.value("runner").toString(), env.value("runner").toString());
        // The launcher's check of the built elf must report valido true, and recompileElf() must
        // name the same file as the single language entry.
        QVERIFY(Lanzador().comprobarJuego(entry.value("elf").toString()).value("valido").toBool());
        QCOMPARE(backend.recompileElf(), entry.value("elf").toString());
        QVERIFY(backend.firstPlayPrepared());
        QVERIFY(!backend.hasPendingNativeCode());
        QVERIFY(backend.discScanReport().value("complete").toBool());
        QVERIFY(QFileInfo(backend.python()).isExecutable());
        QVERIFY(!backend.pgoApplied());
        // The state the window binds to arrives from the reader thread after the run's end.
        ESPERAR(backend.stateKnown() && backend.languagesState() == entries, 30000);
        QVERIFY(!backend.pgoAppliedState());

        recorder.finishedCount = 0;
        // Only the "tune" run turns pgoApplied() true. The bound state follows after that run's
        // end, and languagesState must again match languages().
        QVERIFY(backend.run("tune", {}));
        QVERIFY(recorder.waitFinished());
        QVERIFY(backend.pgoApplied());
        // Read again when this run ended.
        ESPERAR(backend.pgoAppliedState(), 30000);
        QCOMPARE(backend.languagesState(), backend.languages());
    }

    // A read asked for while one is going is made once more after it, and the state it brings
    // is the newest.
    void stateReadAgain()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        InstallerBackend backend(checkout.root());
        QSignalSpy changed(&backend, &InstallerBackend::buildStateChanged);
        QSignalSpy read(&backend, &InstallerBackend::buildStateRead);
        QVERIFY(!backend.stateKnown());
        // The first refresh starts a read. The flag file is written, and the second refresh comes
        // while that read may still be going. Exactly two reads must follow, and the stored state
        // must show needsRebuild from the file.
        backend.refreshState();
        checkout.write("data/needs-rebuild.txt", "1\n");
        backend.refreshState();
        ESPERAR(read.size() == 2, 30000);
        QVERIFY(backend.stateKnown());
        QVERIFY(backend.needsRebuildState());
        QVERIFY(changed.size() >= 1);
        QVERIFY(entregadoLoPendiente(&backend));
        // Once everything pending has been delivered, the read count must still be two, so the
        // queued read was made once and no more.
        QCOMPARE(read.size(), 2);
    }
};

// QTEST_MAIN builds the application after initMain has run, then runs each private slot in order.
// Data rows run once each.
QTEST_MAIN(TestPipeline)
#include "tst_pipeline.moc"
