// Writes the seed corpora of the Qt fuzz targets from the tests' own world: the checkout builder,
// the stand-in pipeline script, the stand-in mod tool run through ModsModel, kal-session
// recording the stand-in runner (to its end, and killed in the middle), the stand-in runner's
// realistic output, and the UI's key-map module. Each seed is in its target's input form
// (sections, see fuzz/common/fuzz_support.h).
// Usage: make_fuzz_corpus <folder>   (one subfolder per target is written below it)
#include "checkout.h"
#include "mods_checkout.h"
#include "session_diagnostics.h"
#include "session_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Absolute corpus folder that every seed path is built from; main sets it before any generator
// runs, so seed must not be called earlier.
QString out;
// Count of seeds written, incremented only after a complete write and printed by main at the end.
int written = 0;

// Writes one seed file to out/<target>/<name>, creating the target's subfolder first. If the file
// cannot be opened or fewer bytes are written than the content holds, the whole run stops through
// qFatal, so a partial corpus is never reported as complete. Truncate makes a rerun over an
// existing folder replace seeds of the same name.
void seed(const char *target, const QString &name, const QByteArray &content)
{
    const QString path = out + QLatin1Char('/') + QLatin1String(target) + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    ++written;
}

// Builds one section as fuzz::sections reads it: a header line, the content, then a line feed.
// When another part follows, that line feed is the one before the next header, so it is not
// content. Example: part("a", "x") + part("b", "y") gives "--8<-- a\nx\n--8<-- b\ny\n", and the
// section "a" holds just "x".
QByteArray part(const QByteArray &name, const QByteArray &content)
{
    return "--8<-- " + name + "\n" + content + "\n";
}

// Compact JSON text of an object, used when a seed needs a record edited after it was read back.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Gives a null array when the file cannot be opened; folderSeed relies on that to leave out files
// a session folder does not have.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The change files of the in-game menu, as the tests' tables have them.
void menuSeeds()
{
    // A key map and a controller map, kept in variables because they only appear in the
    // "one-of-each" seed.
    const QByteArray keys = R"({"teclas":{"_modifierAliases":true,"cross":[32,1000],"up":[265,87,32,33,34,35,36,1006]}})";
    const QByteArray pad = R"({"mando":{"cross":[1,17],"qte_stick":[5],"l3":[16]}})";
    // One play folder with change files 1, 2, 10, 11 and 12; "10" sorts before "2" as text but
    // after it as a number.
    seed("fuzz_menu_settings", "one-of-each",
         part("20240501181500000-a/1.json", R"({"fxaa":true,"vsync":false,"mostrarFps":true,"estirar":false})")
             + part("20240501181500000-a/2.json", R"({"nitidez":0.35,"audioVolume":80,"fpsLimite":144})")
             + part("20240501181500000-a/10.json", R"({"filtro":"fsr","anisotropico":"16","trucos":"magia,,orbes"})")
             + part("20240501181500000-a/11.json", keys) + part("20240501181500000-a/12.json", pad));
    // Names that are not plain numbers ("abc", "+5"), the largest unsigned 32-bit value and one
    // past it, cut-off JSON, a top-level array, an empty object, an unknown key, and a file that
    // is not JSON ("load.request").
    seed("fuzz_menu_settings", "rejected-and-odd-names",
         part("play/3.json", R"({"fpsLimite":90})") + part("play/abc.json", R"({"vsync":true})")
             + part("play/4294967296.json", R"({"vsync":true})") + part("play/4294967295.json", R"({"qteAuto":true})")
             + part("play/+5.json", R"({"vsync":true})") + part("play/6.json", R"({"vsync": tr)")
             + part("play/7.json", "[true]") + part("play/8.json", "{}")
             + part("play/9.json", R"({"vsync":true,"volumen":3})") + part("play/load.request", "2"));
    // Two play folders whose files set the same key, plus one file name with an "@link" suffix.
    seed("fuzz_menu_settings", "two-plays-and-a-link",
         part("20240501-a/2.json", R"({"audioVolume":20})") + part("20240501-a/10.json", R"({"audioVolume":30})")
             + part("20240502-b/1.json", R"({"audioMute":true})") + part("20240502-b/5.json@link", R"({"audioMute":false})"));
    // Values at the edges: nine codes for one key, a non-integer code, a non-boolean flag, an
    // empty map, and a "trucos" list of 42 "magia" entries followed by empty entries.
    seed("fuzz_menu_settings", "maps-at-the-limits",
         part("p/1.json", R"({"teclas":{"up":[32,33,34,35,36,37,38,39,40]}})")
             + part("p/2.json", R"({"mando":{"cross":[14]}})") + part("p/3.json", R"({"teclas":{"_modifierAliases":1}})")
             + part("p/4.json", R"({"teclas":{"up":[32.5]}})") + part("p/5.json", R"({"teclas":{}})")
             + part("p/6.json", R"({"trucos":")" + QByteArray("magia,").repeated(42) + R"(,,,"})"));
    // Padding with spaces keeps the JSON valid while making the file exactly 32770 bytes: the
    // 14-byte object plus 32756 spaces.
    QByteArray big = R"({"vsync":true})";
    big += QByteArray(32770 - big.size(), ' ');
    seed("fuzz_menu_settings", "largest-file", part("p/1.json", big));
}

// Real output of the stand-in runner: its "flood" of realistic lines, and lines the recorder
// tests print.
void runnerSeeds()
{
    QProcess runner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FAKE_RUNNER_COMMANDS"), QStringLiteral("flood 1 0\n"));
    runner.setProcessEnvironment(environment);
    runner.start(fixtures::fakeRunner(), {QStringLiteral("/home/jugador/kal/games/kal1/discs/en/SCUS_904.21")});
    if (!runner.waitForFinished(60000))
        qFatal("the stand-in runner did not finish");
    // The output is split on line feeds and at most its first 240 lines are kept, in seeds of 40
    // lines each. Example: 100 lines give i = 0, 40 and 80, that is "flood-0" and "flood-1" with
    // 40 lines and "flood-2" with 20.
    const QList<QByteArray> lines = runner.readAllStandardOutput().split('\n');
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 240); i += 40)
        seed("fuzz_runner_output", QStringLiteral("flood-%1").arg(i / 40), lines.mid(i, 40).join('\n'));
    // Has no section header, so the whole seed is the section with an empty name: tagged lines,
    // Windows and Unix paths, a line of blanks only, a CRLF ending and non-ASCII UTF-8 text.
    seed("fuzz_runner_output", "recorder-tests",
         "[gs-hw] render-target renderer ready, scale 2.0 (Mesa llvmpipe (LLVM 15.0.6, 256 bits))\n"
         "[kal-perf] guest_flip_hz=59.9 gs_ms=3.1 ee_ms=4.25 window=5\n"
         "[kal-frame] window=12 max_ms=140.5 over_100=3 p95_ms<=33.3\n"
         "[kal-queue] level=3-7 queue=1 waits=4 wait_ms=2.5 max_ms=1 queued_peak=9\n"
         "[kal-audio-mixer] underrun=1 level=12\n[audio-stats] missing=4 dropped=1 requested=512\n"
         "[vu1n] missBlocks=17\n[vu1x] unsupported=2\n"
         "loading C:\\Users\\Jugador\\Documents\\kal\\save.dat failed: Exception in thread\n"
         "writing /home/jugador/kal-build-clang/ve2rRuntime/cache.bin for jugador@example.com\n"
         "   \n\t[kal-sync-config] mode=2 \r\n[kal-sync] drift<=-0.5\nERROR: fatal_error mismatch_ unsupported.\n"
         "\xc3\xa9rror: Fehler \xe2\x80\x94 failed\n");
    // Lines past the limit: a path across it, characters of several bytes across it, and a
    // line without an end.
    seed("fuzz_runner_output", "path-across-the-limit",
         part("paths", "/srv/kal/repo") + part("long", "wwwwwwww")
             + part("out", " /srv/kal/repo/straddling.bin\n[kal-perf] guest_flip_hz=59.9\n"));
    // The "long" section mixes characters of two, three, one and four bytes, so any cut inside it
    // may split a character.
    seed("fuzz_runner_output", "characters-across-the-limit",
         part("long", "\xc3\xa9\xe2\x80\x94x\xf0\x9f\x98\x80") + part("out", "\nfailed\n"));
    // The part with an empty name gets a header with nothing after "--8<-- ", and the "long" text
    // ends in a space rather than a line feed.
    seed("fuzz_runner_output", "unfinished-long-line", part("", "first error") + part("long", "ab cd "));
    // One path per line in "paths" (mixed separators, a non-ASCII name), then output that names
    // them with other letter case and other separators.
    seed("fuzz_runner_output", "paths",
         part("paths", "/home/J\xc3\xbcrgen\nC:/Users/Jugador/kal\n/tmp\nD:\\Games\\Kal")
             + part("", "reading D:/games/kal/x and C:\\USERS\\jugador\\KAL\\y from /home/J\xc3\xbcrgen/z"));
}

// Session folders that kal-session left: a completed play, a crash, a play whose recorder was
// killed, and a hand-made folder whose final state must be recovered.
void sessionSeeds()
{
    // Holds every session folder made here; it is removed when sessionSeeds returns, after all the
    // files have been read into seeds.
    QTemporaryDir root;
    // Each file a session folder may hold becomes a section, cut to its first 6000 bytes; missing
    // files are left out. Every folder gives two seeds: as found, and with an extra empty "export"
    // section.
    const auto folderSeed = [](const char *name, const QString &folder) {
        QByteArray input;
        for (const char *file : {"session.json", "events.jsonl", "metrics.jsonl", "startup.log", "runtime.log"}) {
            const QByteArray content = readFile(folder + QLatin1Char('/') + QLatin1String(file));
            if (!content.isNull())
                input += part(file, content.left(6000));
        }
        seed("fuzz_session_files", QString::fromLatin1(name), input);
        seed("fuzz_session_files", QString::fromLatin1(name) + QStringLiteral("-export"), input + part("export", {}));
    };
    const QString tagged = QStringLiteral(
        "print [kal-perf] guest_flip_hz=59.9 window=5 gs_ms=3.1\nprint [kal-frame] window=5 max_ms=140.5 over_100=3 "
        "p95_ms=16.9\nprint [kal-queue] queue=1 waits=4 wait_ms=2.5 max_ms=1 queued_peak=9\nprint [audio-stats] "
        "missing=4 dropped=1 requested=512\nprint [vu1n] missBlocks=17\nprint [vu1x] unsupported=2\nprint error: "
        "disc read failed\n");
    // fixtures::record runs a whole recording below root and gives back the folder it left, once
    // with a clean exit and once with a crash.
    const fixtures::Run completed = fixtures::record(root.path(), tagged + QStringLiteral("exit 0\n"));
    folderSeed("completed", completed.folder);
    const fixtures::Run crashed = fixtures::record(root.path(), tagged + QStringLiteral("crash SEGV\n"));
    folderSeed("crashed", crashed.folder);

    // Killed: kal-session and its runner die while the runner is still going.
    const QString folder = SessionDiagnostics::create(root.path(), {{QStringLiteral("fxaa"), true}});
    QProcess session;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FAKE_RUNNER_COMMANDS"), tagged + QStringLiteral("forever\n"));
    session.setProcessEnvironment(environment);
    // A group of its own, so that one signal ends kal-session and the runner together.
    session.setChildProcessModifier([] { ::setpgid(0, 0); });
    // Arguments: the session folder, the runner program, a disc path below root, and root.
    session.start(fixtures::kalSession(), {folder, fixtures::fakeRunner(), root.path() + QStringLiteral("/SCUS_904.21"),
                                           root.path()});
    // Polls metrics.jsonl every 50 ms, up to 200 times (10 s), until the "vu1x" metric is there.
    // By then every tagged line is recorded and "forever" keeps the runner alive. After 10 s the
    // kill happens anyway.
    for (int i = 0; i < 200 && !readFile(folder + QStringLiteral("/metrics.jsonl")).contains("vu1x"); ++i)
        QThread::msleep(50);
    ::kill(-pid_t(session.processId()), SIGKILL);
    session.waitForFinished();
    folderSeed("killed", folder);

    // Killed after the runner ended: the exit event is there, the final state is not.
    QByteArray events = readFile(completed.folder + QStringLiteral("/events.jsonl"));
    QJsonObject metadata = QJsonDocument::fromJson(readFile(completed.folder + QStringLiteral("/session.json"))).object();
    metadata.insert(QStringLiteral("state"), QStringLiteral("running"));
    seed("fuzz_session_files", "exit-event-only",
         part("session.json", json(metadata)) + part("events.jsonl", events)
             + part("metrics.jsonl", readFile(completed.folder + QStringLiteral("/metrics.jsonl")).left(4000)));
    // A hand-made folder: state "starting", an event without a time, a line that is not JSON, and
    // two exit events, the second with a code above the signed 32-bit range.
    seed("fuzz_session_files", "recovery-rules",
         part("session.json", R"({"schema":1,"state":"starting","cpu":"%2 CPU"})")
             + part("events.jsonl", R"({"type":"process_started","utc":"2024-05-01T18:15:00.000Z","elapsed_ms":1})"
                                    "\n{\"type\":\"stop_requested\"}\nnot json\n"
                                    R"({"type":"process_exit","code":-1,"state":"failed_to_start","utc":"2024-05-01T18:15:01.000Z","elapsed_ms":2})"
                                    "\n" R"({"type":"process_exit","code":3221225477,"state":"crashed","utc":"2024-05-01T18:16:00.123Z","elapsed_ms":60000})"));
}

// The pipeline's line protocol: the stand-in build.ps1 running every stage, and the pieces the
// protocol test feeds.
void pipelineSeeds()
{
    TestCheckout checkout;
    checkout.addGameToml();
    checkout.installStandins();
    checkout.setStandinConfig({});
    checkout.write(QStringLiteral("data/build-root.txt"), checkout.path(QStringLiteral("kal-build")).toUtf8());
    QProcess build;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KAL_STANDIN_PACE"), QStringLiteral("0"));
    build.setProcessEnvironment(environment);
    build.setWorkingDirectory(checkout.root());
    // Merged channels keep stderr and stdout in one stream, so the seed holds both in the order
    // the script wrote them.
    build.setProcessChannelMode(QProcess::MergedChannels);
    // The checkout's build.ps1 is started with python3 for every stage of kal1; after 120 s
    // without an end the program stops.
    build.start(QStringLiteral("python3"), {checkout.path(QStringLiteral("tools/pipeline/build.ps1")),
                                             QStringLiteral("-Game"), QStringLiteral("kal1"), QStringLiteral("-Stages"),
                                             QStringLiteral("tools,verify,fetch,configure,recomp,sync,build,native,"
                                                            "optimize,tune,pgo")});
    if (!build.waitForFinished(120000))
        qFatal("the stand-in pipeline did not finish");
    const QByteArray output = build.readAll();
    // The first byte is the one fuzz_pipeline_protocol takes as the seed of its piece sizes; then
    // at most 12000 bytes of output.
    seed("fuzz_pipeline_protocol", "stand-in-run", QByteArray(1, '\x07') + output.left(12000));
    // Broken progress lines (doubled space, non-number, a number too large, missing or extra
    // fields), broken headers, CRLF, blank lines, an upper-case tag, bytes that are not valid
    // UTF-8, and a last line with no line feed, which only flushOutput can end.
    seed("fuzz_pipeline_protocol", "protocol-test",
         QByteArray(1, '\x2a') + "=== build the game ===\n@@progress 3 10\n@@progress 3  10\n@@progress x 10\n"
                                 "@@progress 99999999999 10\n@@progress\n@@progress 1 2 3\n=== build\n=== ===\n"
                                 "@@status compiling\r\n\n   \nhalf a line\n  padded log  \n@@STATUS lower\n"
                                 "@@status 5 of 9\n\xc3\xa9t\xc3\xa9 \xff\xfe\n@@status done");
}

// Registration files as the tests write them, with the checkout's paths and fingerprints
// turned into the target's placeholders, and game profiles with a frame address.
void regionalSeeds()
{
    // A checkout with the game profile and the builds "eu" and "jp"; the returned objects hold
    // each build's absolute paths and fingerprints.
    TestCheckout checkout;
    checkout.addGameToml();
    const QJsonObject eu = checkout.addRegionalBuild(QStringLiteral("eu"));
    const QJsonObject jp = checkout.addRegionalBuild(QStringLiteral("jp"), QStringLiteral("Japan"));
    // Dropping the root and the slash after it gives the path below the root that @SHA:<path>@
    // takes. Example: "<root>/a/b" becomes "a/b".
    const QString euRunner = eu.value("runner").toString().mid(checkout.root().size() + 1);
    const QString euElf = eu.value("elf").toString().mid(checkout.root().size() + 1);
    const QString jpRunner = jp.value("runner").toString().mid(checkout.root().size() + 1);
    const QString jpElf = jp.value("elf").toString().mid(checkout.root().size() + 1);
    // The reverse of fuzz_regional's substitute: fingerprints become @SHA:<path>@, the profile
    // hash becomes @PROFILE@, and the checkout path becomes @ROOT@. The target fills them back in
    // for its own checkout below fuzz::home(), so seeds still match there.
    const auto placeholders = [&](QByteArray text) {
        text.replace(eu.value("runner_sha256").toString().toUtf8(), "@SHA:" + euRunner.toUtf8() + "@");
        text.replace(eu.value("elf_sha256").toString().toUtf8(), "@SHA:" + euElf.toUtf8() + "@");
        text.replace(jp.value("runner_sha256").toString().toUtf8(), "@SHA:" + jpRunner.toUtf8() + "@");
        text.replace(jp.value("elf_sha256").toString().toUtf8(), "@SHA:" + jpElf.toUtf8() + "@");
        text.replace(TestCheckout::fileSha256(checkout.path(QStringLiteral("games/kal1/game.toml"))).toUtf8(),
                     "@PROFILE@");
        text.replace(checkout.root().toUtf8(), "@ROOT@");
        return text;
    };
    // Writes the registrations through the checkout's own writer and reads the written list back,
    // with placeholders in place of checkout values.
    const auto registrations = [&](const QJsonArray &builds, const QJsonObject &overrides = {}) {
        checkout.writeRegistrations(builds, overrides);
        return placeholders(readFile(checkout.path(QStringLiteral("data/kal1/regional-builds.json"))));
    };
    const QByteArray toml = readFile(checkout.path(QStringLiteral("games/kal1/game.toml")));
    // 0x1FFFFE is not a multiple of four, so validFramePc in fuzz_regional rejects it; that record
    // must not be accepted.
    QJsonObject badPc = jp;
    badPc.insert(QStringLiteral("framePc"), QStringLiteral("0x1FFFFE"));
    // A copy of "eu" with no region and a label holding CRLF and padding.
    QJsonObject unnamed = eu;
    unnamed.remove(QStringLiteral("region"));
    unnamed.insert(QStringLiteral("label"), QStringLiteral("  Europe\r\nline two "));
    seed("fuzz_regional", "two-builds", part("regional-builds.json", registrations({eu, jp})) + part("game.toml", toml));
    // "eu" twice, the two bad records, "jp", and a bare number where a record should be.
    seed("fuzz_regional", "duplicates-and-rejects",
         part("regional-builds.json", registrations({eu, eu, badPc, unnamed, jp, QJsonValue(3)}))
             + part("game.toml", toml + "\n[diagnostics]\nframe_pc = \"0x1F0A40\" # main loop\n"));
    // Another owner path and schema 2; fuzz_regional only accepts records from a list whose owner
    // is its own checkout.
    seed("fuzz_regional", "foreign-list",
         part("regional-builds.json", registrations({eu}, {{"owner", "C:\\Games\\Other"}, {"schema", 2}}))
             + part("game.toml", toml));
    // Replaces the "eu" build's cache in the target: one line points elsewhere, and a padded line
    // points at the build's own source.
    seed("fuzz_regional", "other-cache",
         part("regional-builds.json", registrations({eu}))
             + part("CMakeCache.txt", "# This is the CMakeCache file.\nCMAKE_HOME_DIRECTORY:INTERNAL=@ROOT@/elsewhere\n"
                                      "  CMAKE_HOME_DIRECTORY:INTERNAL=@ROOT@/regional/eu/source/PS2Recomp  \n"));
    // A decimal value, a leading zero, a value one past 32 bits, and an invalid line followed by a
    // valid one. Each comes after an earlier table that also sets frame_pc. Seed names are the
    // hash of the value in hex, so the four differ.
    for (const QByteArray &value : {QByteArray("frame_pc=2034240"), QByteArray("frame_pc = 017"),
                                    QByteArray("frame_pc = 4294967296"), QByteArray("frame_pc = zz\nframe_pc = 0x100")})
        seed("fuzz_regional", QStringLiteral("frame-pc-%1").arg(qHash(value), 0, 16),
             part("game.toml", toml + "[other]\nframe_pc = 0x100\n[diagnostics]\n" + value + "\n"));
}

// The mod tool's outputs and files, from the stand-in tool run as the model runs it.
void modsSeeds()
{
    // Five mods: "bad" has an error and is left out of the "launcher" profile; "away" carries an
    // exclusion.
    ModsCheckout checkout;
    checkout.addMod(QStringLiteral("hud"), QJsonObject{{"version", "2.1"}, {"name", "HUD; big"},
                                                        {"files", QJsonObject{{"ui/hud.bin", "H"}}},
                                                        {"env", QJsonObject{{"KAL_HUD", "1"}, {"KAL_MOD_VFS_LOG", "1"},
                                                                            {"KAL_MOD_PATCH_LOG", QJsonObject{{"value", "1"}}}}},
                                                        {"warnings", QJsonArray{QJsonObject{{"severity", "warning"},
                                                                                            {"message", "old format"}}}}});
    checkout.addMod(QStringLiteral("fix"), QJsonObject{{"capabilities", QJsonArray{"data_patch"}},
                                                        {"patches", QJsonArray{QJsonObject{{"file", "a.bin"}, {"offset", 16}}}}});
    checkout.addMod(QStringLiteral("tex"), QJsonObject{{"type", "texture-pack"}, {"files", QJsonObject{{"t/a.png", "P"}}}});
    checkout.addMod(QStringLiteral("bad"), QJsonObject{{"valid", false},
                                                        {"issues", QJsonArray{QJsonObject{{"severity", "error"},
                                                                                          {"message", "broken manifest"}}}}});
    checkout.addMod(QStringLiteral("away"), QJsonObject{{"exclude", "wrong region"}});
    checkout.setEnabled(QStringLiteral("launcher"), {"hud", "fix", "tex", "away"});
    // The model runs the tool as the launcher does, so the seeds hold real tool output.
    ModsModel model(ModsCheckout::aqui());
    // One run of the stand-in tool through the model, to its end.
    const auto run = [&model](const QStringList &args) {
        QByteArray out;
        QEventLoop loop;
        if (!model.ejecutar(args, 60000, [&](const ModsModel::Salida &salida) {
                out = salida.texto.toUtf8();
                loop.quit();
            }))
            qFatal("the mod tool is already running");
        loop.exec();
        return out;
    };
    const QString elf = checkout.path(QStringLiteral("discs/en/SCUS_904.21"));
    // List, status, profiles and plan give output for the seeds. The output of apply is not kept;
    // it only stages the files state.json and hooks/plan.json, which are read after it.
    const QByteArray list = run({"list", "-p", "launcher", "--json"});
    const QByteArray status = run({"status", "--json"});
    const QByteArray profiles = run({"profiles", "--json"});
    const QByteArray plan = run({"plan", "-p", "launcher", "--json", "--selected-elf", elf, "--selected-runner", "r"});
    run({"apply", "-p", "launcher", "--selected-elf", elf, "--selected-runner", "r"});
    const QByteArray state = readFile(checkout.modsDir() + QStringLiteral("/state.json"));
    const QByteArray hooks = readFile(checkout.modsDir() + QStringLiteral("/hooks/plan.json"));
    const QByteArray stats = R"({"hits":12,"misses":3,"files":{"ui/hud.bin":12},"elapsed_ms":40.5})";
    seed("fuzz_mods_outputs", "staged",
         part("list", list) + part("status", status) + part("profiles", profiles) + part("plan", plan)
             + part("state.json", state) + part("hooks/plan.json", hooks) + part("last-vfs-stats.json", stats)
             + part("active-profile.txt", "launcher"));
    // Failing exits, stderr text, a crashed deactivate, cut-off profiles JSON, and a state with no
    // active plan and another profile.
    seed("fuzz_mods_outputs", "tool-failures",
         part("list", list) + part("status", status) + part("plan", plan) + part("apply.exit", "1")
             + part("apply.stderr", "cannot stage: disk full") + part("deactivate.exit", "crash")
             + part("export", R"({"path":"/tmp/x.zip"})") + part("profiles.exit", "2") + part("profiles", "[{")
             + part("state.json", R"({"activePlan":null,"profile":"otro"})"));
    seed("fuzz_mods_outputs", "plan-error", part("list", "[]") + part("plan", R"({"mods":[],"excluded":[{"message":""}],)"
                                                                             R"("issues":[{"severity":"error","message":"x"}]})"));
}

// Saved key and controller maps: the module's own defaults and layouts, maps from the tests'
// edge cases, and what the menu exchange hands on.
void teclasSeeds()
{
    // A QML component imports the key-map module from the path the build gives as KAL_TECLAS_JS.
    // Its textos() returns four JSON texts: the key defaults, the controller defaults for true and
    // for false, and the defaults after an "r2" assignment.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QByteArray("import QtQml\nimport \"")
                          + QUrl::fromLocalFile(QStringLiteral(KAL_TECLAS_JS)).toString().toUtf8()
                          + "\" as Teclas\nQtObject {\n"
                            "  function textos() { return [JSON.stringify(Teclas.predeterminado()),\n"
                            "    JSON.stringify(Teclas.predeterminadoMando(true)),\n"
                            "    JSON.stringify(Teclas.predeterminadoMando(false)),\n"
                            "    JSON.stringify(Teclas.asignar(Teclas.predeterminado(), \"r2\", 1, 345))] }\n}\n",
                      QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/Semillas.qml")));
    // A failed create stops the program with the component's errors, since no module seed could be
    // made.
    QObject *object = component.create();
    if (!object)
        qFatal("%s", qPrintable(component.errorString()));
    QVariant texts;
    // The JavaScript array may come back as a QJSValue; toVariant turns it into a list whose items
    // become strings.
    QMetaObject::invokeMethod(object, "textos", Q_RETURN_ARG(QVariant, texts));
    if (texts.metaType() == QMetaType::fromType<QJSValue>())
        texts = texts.value<QJSValue>().toVariant();
    // One counter for both loops, so the four module seeds are "module-0" to "module-3" and the
    // ten edge seeds continue as "edge-4" to "edge-13".
    int i = 0;
    for (const QVariant &text : texts.toList())
        seed("fuzz_teclas", QStringLiteral("module-%1").arg(i++), text.toString().toUtf8());
    for (const QByteArray &text :
         {QByteArray(R"({"up":[265,49],"right":[262]})"), QByteArray(R"({"ld_mod":[341],"r2":[341]})"),
          QByteArray(R"({"ld_mod":[345],"r2":[341],"circle":[342]})"), QByteArray(R"({"circle":[71],"oleaje":[49]})"),
          QByteArray(R"({"_modifierAliases":true,"cross":[32,1000,1001,1002,1003,1004,1005,1006,33]})"),
          QByteArray(R"({"_modifierAliases":false,"up":[0,-1,1.5,1e308,"32",null]})"),
          QByteArray(R"({"cross":[7,14,18,0],"l3":[16],"start":[15,15,15],"__proto__":[1]})"), QByteArray("not json"),
          QByteArray("[1,2]"), QByteArray("")})
        seed("fuzz_teclas", QStringLiteral("edge-%1").arg(i++), text);
    // The object is deleted while its engine still exists; the engine is destroyed when the
    // function returns.
    delete object;
}

} // namespace

// The QCoreApplication must exist before QProcess, QEventLoop and the QML engine are used by the
// generators.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus <folder>\n");
        return 2;
    }
    // Made absolute once, so every seed path stays the same whatever the working folder.
    out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    qputenv("PATH", TestCheckout::standinBinDir().toUtf8() + ':' + qgetenv("PATH"));
    // The generators run one after another; a failure in any of them stops the run through qFatal
    // before the count is printed.
    menuSeeds();
    runnerSeeds();
    sessionSeeds();
    pipelineSeeds();
    regionalSeeds();
    modsSeeds();
    teclasSeeds();
    std::printf("%d seeds written in %s\n", written, qPrintable(out));
    return 0;
}
