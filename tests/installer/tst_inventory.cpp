// The installation inventory and the build-state probes against test checkouts: build root and toolchain, runner from the CMake cache, tools, environment map, prepared
// languages, the frame address, processor checks, marker files, folders and pages opened.
#include "installer_backend.h"
#include "installer_test.h"
#include "lanzador.h"
#include "platform/pipeline.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using installer_test::readJson;

// Collects the URLs that the desktop services were asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Appended in the order the backend opens them, so tests can check both the count and the
    // sequence.
    QList<QUrl> urls;
public slots:
    // The slot is registered by the name open through QDesktopServices::setUrlHandler, so URLs
    // land here instead of opening on the desktop.
    void open(const QUrl &url) { urls.append(url); }
};

// Each test builds its own TestCheckout and InstallerBackend, so files from one case cannot reach
// the next. Only the environment set by initMain is shared.
class TestInventory : public QObject
{
    Q_OBJECT

public:
    static void initMain() { installer_test::isolateEnvironment(); }

private:
private slots:
    // The build root comes from build-root.txt, with blank contents falling back to ~/kal-build.
    // The build folder is the root plus -clang unless the toolchain file reads exactly msvc after
    // trimming. For example, root @/b with msvc gives @/b, while MSVC in capitals or gcc gives
    // @/b-clang.
    void buildRootAndToolchain_data()
    {
        QTest::addColumn<QByteArray>("buildRootFile"); // empty: no file
        QTest::addColumn<QByteArray>("toolchainFile"); // empty: no file
        QTest::addColumn<QString>("expectedRoot");     // "~" stands for the home folder
        QTest::addColumn<QString>("expectedDir");
        // With neither file present, both paths fall back to folders under the home folder.
        QTest::newRow("defaults") << QByteArray() << QByteArray() << "~/kal-build" << "~/kal-build-clang";
        QTest::newRow("blank build root") << QByteArray("   \n") << QByteArray() << "~/kal-build"
                                          << "~/kal-build-clang";
        // Leading and trailing spaces and the newline are trimmed from the root.
        QTest::newRow("build root trimmed") << QByteArray("  @/b \n") << QByteArray() << "@/b" << "@/b-clang";
        QTest::newRow("msvc") << QByteArray("@/b") << QByteArray("msvc\n") << "@/b" << "@/b";
        QTest::newRow("MSVC is clang") << QByteArray("@/b") << QByteArray("MSVC") << "@/b" << "@/b-clang";
        QTest::newRow("other toolchain") << QByteArray("@/b") << QByteArray("gcc") << "@/b" << "@/b-clang";
    }
    void buildRootAndToolchain()
    {
        QFETCH(QByteArray, buildRootFile);
        QFETCH(QByteArray, toolchainFile);
        QFETCH(QString, expectedRoot);
        QFETCH(QString, expectedDir);
        TestCheckout checkout;
        checkout.addGameToml();
        QTemporaryDir builds;
        // Expands the row markers: ~ becomes the home folder and @ the temporary builds folder, so
        // rows stay independent of where those folders live.
        const auto expand = [&](QString text) {
            return text.replace(QLatin1Char('~'), QDir::homePath()).replace(QLatin1Char('@'), builds.path());
        };
        if (!buildRootFile.isEmpty())
            checkout.write("data/build-root.txt", expand(QString::fromUtf8(buildRootFile)).toUtf8());
        if (!toolchainFile.isEmpty())
            checkout.write("data/toolchain.txt", toolchainFile);
        const QString dir = expand(expectedDir);
        // The cache naming this checkout's PS2Recomp folder and the runner are placed only in the
        // expected build folder. runnerPath can therefore match only if the backend chose that
        // folder.
        checkout.write(dir + "/CMakeCache.txt",
                       "CMAKE_HOME_DIRECTORY:INTERNAL=" + checkout.path("engine/runtime/PS2Recomp").toUtf8() + "\n");
        const QString runner = checkout.writeExecutable(dir + "/ve2rRuntime/" + platform::runnerFile(), "#!/bin/sh\n");

        InstallerBackend backend(checkout.root());
        QCOMPARE(backend.buildRoot(), expand(expectedRoot));
        QCOMPARE(backend.runnerPath(), runner);
        // The default rows build under the home folder, which persists from row to row. Removing
        // the folder stops a later row from finding an earlier row's build.
        QDir(dir).removeRecursively();
    }

    // The CMAKE_HOME_DIRECTORY line must carry the INTERNAL type tag and name this checkout's
    // PS2Recomp folder. The comparison tolerates letter case, backslashes, surrounding spaces and
    // ../ segments. Only the last such line counts, and the runner file must also exist.
    void runnerFromCache_data()
    {
        QTest::addColumn<QString>("cacheLines"); // %1: this checkout's PS2Recomp folder
        QTest::addColumn<bool>("runnerFile");
        QTest::addColumn<bool>("accepted");
        const QString home = "CMAKE_HOME_DIRECTORY:INTERNAL=";
        QTest::newRow("same folder") << home + "%1\n" << true << true;
        QTest::newRow("other letter case") << home + "%U\n" << true << true;
        QTest::newRow("backslashes") << home + "%B\n" << true << true;
        QTest::newRow("surrounding spaces") << "   " + home + "%1   \n" << true << true;
        // /../PS2Recomp/ resolves back to the same folder, so the path only matches once it is
        // cleaned.
        QTest::newRow("not cleaned") << home + "%1/../PS2Recomp/\n" << true << true;
        QTest::newRow("other checkout") << home + "/elsewhere/engine/runtime/PS2Recomp\n" << true << false;
        QTest::newRow("no home line") << "CMAKE_BUILD_TYPE:STRING=Release\n" << true << false;
        // With two home lines only the last is used. Here it names this checkout, so the earlier
        // foreign folder is ignored.
        QTest::newRow("last line wins") << home + "/elsewhere\n" + home + "%1\n" << true << true;
        QTest::newRow("last line refuses") << home + "%1\n" + home + "/elsewhere\n" << true << false;
        // The PATH type tag is not accepted in place of INTERNAL.
        QTest::newRow("other type tag") << "CMAKE_HOME_DIRECTORY:PATH=%1\n" << true << false;
        QTest::newRow("runner missing") << home + "%1\n" << false << false;
    }
    void runnerFromCache()
    {
        QFETCH(QString, cacheLines);
        QFETCH(bool, runnerFile);
        QFETCH(bool, accepted);
        TestCheckout checkout;
        checkout.addGameToml();
        QTemporaryDir builds;
        const QString runner = checkout.addBuild(builds.path() + "/kb");
        if (!runnerFile)
            QFile::remove(runner);
        const QString source = checkout.path("engine/runtime/PS2Recomp");
        QString lines = cacheLines;
        // %1 becomes the source as is, %U the source upper-cased, and %B the source with slashes
        // turned to backslashes. A copy of source is needed because source is const.
        lines.replace("%1", source).replace("%U", source.toUpper()).replace("%B", QString(source).replace('/', '\\'));
        // Overwrites the cache that addBuild wrote in kb-clang, the build folder for root kb when
        // there is no toolchain file, as in the build-root rows.
        checkout.write(builds.path() + "/kb-clang/CMakeCache.txt", lines.toUtf8());

        InstallerBackend backend(checkout.root());
        QCOMPARE(backend.runnerPath(), accepted ? runner : QString());
        // The game flag of environment() follows the same acceptance rule as runnerPath.
        QCOMPARE(backend.environment().value("game").toBool(), accepted);
    }

    // A runner file on disk is not enough: without the CMake cache to tie it to this checkout, no
    // runner is reported.
    void noCacheNoRunner()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        QTemporaryDir builds;
        checkout.addBuild(builds.path() + "/kb");
        QFile::remove(builds.path() + "/kb-clang/CMakeCache.txt");
        InstallerBackend backend(checkout.root());
        QCOMPARE(backend.runnerPath(), QString());
    }

    // Ready requires a parseable toolchains.json with at least one tool, and each tool's dir/exe
    // file present under data/_tools. An empty tools map counts as not ready rather than trivially
    // ready.
    void toolsReady_data()
    {
        QTest::addColumn<QByteArray>("manifest"); // empty: no toolchains.json
        QTest::addColumn<QStringList>("present"); // files written under data/_tools
        QTest::addColumn<bool>("ready");
        // Each tool's file is its dir joined with its exe: cmake/bin/cmake and ninja/ninja.
        const QByteArray two = R"({"tools": {"cmake": {"dir": "cmake/bin", "exe": "cmake"},
                                             "ninja": {"dir": "ninja", "exe": "ninja"}}})";
        QTest::newRow("no manifest") << QByteArray() << QStringList() << false;
        QTest::newRow("not JSON") << QByteArray("{tools") << QStringList() << false;
        QTest::newRow("empty tools") << QByteArray(R"({"tools": {}})") << QStringList() << false;
        QTest::newRow("all present") << two << QStringList{"cmake/bin/cmake", "ninja/ninja"} << true;
        QTest::newRow("one missing") << two << QStringList{"cmake/bin/cmake"} << false;
        QTest::newRow("none present") << two << QStringList() << false;
    }
    void toolsReady()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QStringList, present);
        QFETCH(bool, ready);
        TestCheckout checkout;
        checkout.addGameToml();
        if (!manifest.isEmpty())
            checkout.write("tools/pipeline/toolchains.json", manifest);
        for (const QString &file : present)
            checkout.writeExecutable("data/_tools/" + file, "tool\n");
        InstallerBackend backend(checkout.root());
        QCOMPARE(backend.toolsReady(), ready);
        QCOMPARE(backend.environment().value("tools").toBool(), ready);
    }

    // The same backend is queried before and after the files are added, so environment() must
    // reread the checkout on each call rather than keep what the constructor saw.
    void environmentMap()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        InstallerBackend backend(checkout.root());
        QVariantMap env = backend.environment();
        // QVariantMap keys come back sorted, so this compares the exact, complete key set.
        QCOMPARE(env.keys(), (QStringList{"dataDir", "discs", "game", "runner", "runtime", "runtimeDir", "tools"}));
        QCOMPARE(env.value("runtimeDir").toString(), checkout.root() + "/engine/runtime");
        QCOMPARE(env.value("dataDir").toString(), checkout.root() + "/data");
        for (const char *key : {"tools", "runtime", "game", "discs"})
            QVERIFY2(!env.value(key).toBool(), key);

        QTemporaryDir builds;
        // Once toolchains, runtime sources, a build and one language exist, all four flags turn
        // true and runner reports the build's runner.
        checkout.addToolchains({{"cmake/bin", "cmake"}}, true);
        checkout.addRuntimeSources();
        const QString runner = checkout.addBuild(builds.path() + "/kb");
        checkout.addLanguage("en", "English");
        env = backend.environment();
        for (const char *key : {"tools", "runtime", "game", "discs"})
            QVERIFY2(env.value(key).toBool(), key);
        QCOMPARE(env.value("runner").toString(), runner);
    }

    // languages() lists one entry per language executable that still exists, here en before pt,
    // each with the build's runner. Registered regional builds appear as region:<code> entries,
    // and the discs flag follows whether any entry remains.
    void inventory()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        QTemporaryDir builds;
        const QString runner = checkout.addBuild(builds.path() + "/kb");
        const QString en = checkout.addLanguage("en", "English", "original");
        const QString pt = checkout.addLanguage("pt-BR", "Português (Brasil)", "full");
        checkout.setLanguagesKey("recompile_elf", en);
        InstallerBackend backend(checkout.root());

        QVariantList entries = backend.languages();
        QCOMPARE(entries.size(), 2);
        const QVariantMap first = entries.at(0).toMap();
        QCOMPARE(first.value("elf").toString(), en);
        QCOMPARE(first.value("language").toString(), "en");
        QCOMPARE(first.value("quality").toString(), "original");
        QCOMPARE(first.value("runner").toString(), runner);
        // Labels keep their non-ASCII characters intact.
        QCOMPARE(entries.at(1).toMap().value("label").toString(), QString("Português (Brasil)"));

        // A deleted executable leaves the inventory; discs stays true while one remains.
        QVERIFY(QFile::remove(en));
        entries = backend.languages();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.at(0).toMap().value("elf").toString(), pt);
        QVERIFY(backend.environment().value("discs").toBool());

        // A registered regional build keeps it true after the last language is gone.
        QVERIFY(QFile::remove(pt));
        // With no language left and no registration, discs is false; the registration below alone
        // turns it back on.
        QVERIFY(!backend.environment().value("discs").toBool());
        checkout.writeRegistrations({checkout.addRegionalBuild("PAL", "Europe")});
        entries = backend.languages();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.at(0).toMap().value("language").toString(), "region:PAL");
        QVERIFY(entries.at(0).toMap().value("regional").toBool());
        QVERIFY(backend.environment().value("discs").toBool());
    }

    // frame_pc is read only inside the [diagnostics] table, up to the next table header, and the
    // first occurrence there decides. It must be a number of at most 32 bits and is returned as
    // written, so 017 stays 017. For example, 4294967295 (2^32 - 1) passes but 4294967296 gives an
    // empty string.
    void framePc_data()
    {
        QTest::addColumn<QByteArray>("toml");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quoted hex with comment")
            << QByteArray("[diagnostics]\nframe_pc = \"0x1F0A40\" # main loop\n") << "0x1F0A40";
        QTest::newRow("decimal") << QByteArray("[diagnostics]\nframe_pc=2034240\n") << "2034240";
        QTest::newRow("octal") << QByteArray("[diagnostics]\nframe_pc = 017\n") << "017";
        QTest::newRow("largest 32-bit") << QByteArray("[diagnostics]\nframe_pc = 4294967295\n") << "4294967295";
        QTest::newRow("two to the 32") << QByteArray("[diagnostics]\nframe_pc = 4294967296\n") << "";
        QTest::newRow("not a number") << QByteArray("[diagnostics]\nframe_pc = \"main\"\n") << "";
        // A frame_pc under [game] is ignored even though a [diagnostics] table exists.
        QTest::newRow("only in another table") << QByteArray("[game]\nframe_pc = 0x100\n[diagnostics]\nfps = 1\n") << "";
        QTest::newRow("before any table") << QByteArray("frame_pc = 0x100\n[diagnostics]\n") << "";
        QTest::newRow("table after diagnostics") << QByteArray("[diagnostics]\n[other]\nframe_pc = 0x100\n") << "";
        // The first frame_pc in the table decides even when it is invalid; a later valid one does
        // not rescue it.
        QTest::newRow("first invalid wins") << QByteArray("[diagnostics]\nframe_pc = zz\nframe_pc = 0x100\n") << "";
        QTest::newRow("commented out") << QByteArray("[diagnostics]\n# frame_pc = 0x100\nframe_pc = 0x200\n") << "0x200";
        QTest::newRow("table with comment") << QByteArray("[diagnostics] # probes\nframe_pc = 0x300\n") << "0x300";
        // The whole key must match; a key that only begins with frame_pc does not count.
        QTest::newRow("similar key") << QByteArray("[diagnostics]\nframe_pc_end = 0x100\n") << "";
        // Carriage returns before the newline are dropped, so Windows line endings still parse.
        QTest::newRow("CR LF lines") << QByteArray("[diagnostics]\r\nframe_pc = 0x400\r\n") << "0x400";
        // Spaces inside the quotes do not reach the runner (found by fuzzing).
        QTest::newRow("spaces inside quotes") << QByteArray("[diagnostics]\nframe_pc = \" 0x1F0A40 \" # main\n")
                                              << "0x1F0A40";
    }
    void framePc()
    {
        QFETCH(QByteArray, toml);
        QFETCH(QString, expected);
        TestCheckout checkout;
        // Only game.toml is written, showing that reading frame_pc needs no other checkout files.
        checkout.write("games/kal1/game.toml", toml);
        InstallerBackend backend(checkout.root());
        QCOMPARE(backend.diagnosticsFramePc(), expected);
    }

    // The expected answer comes from the first flags line of /proc/cpuinfo. That line is padded
    // with spaces so sse4_2 and popcnt match only as whole words, which lets the test hold on
    // whatever host runs it.
    void processorChecks()
    {
        QFile cpuinfo("/proc/cpuinfo");
        QVERIFY(cpuinfo.open(QIODevice::ReadOnly));
        QByteArray flags;
        for (const QByteArray &line : cpuinfo.readAll().split('\n')) {
            if (line.startsWith("flags")) {
                flags = ' ' + line.mid(line.indexOf(':') + 1).trimmed() + ' ';
                break;
            }
        }
        // A bare temporary folder serves as the checkout, since the processor checks need no game
        // files.
        InstallerBackend backend(QDir::tempPath());
        QCOMPARE(backend.cpuSupported(), flags.contains(" sse4_2 ") && flags.contains(" popcnt "));
        QVERIFY(backend.cpuThreads() >= 1);
    }

    // Native code is pending when vu1_capture holds a .bin file of any letter case, or exactly
    // vu1n_heads_seen.txt, and that file is newer than native.stamp or there is no stamp. For
    // example, a.bin aged 100 s and b.BIN aged 5 s against a 10 s stamp is pending, because b.BIN
    // is newer.
    void pendingNativeCode_data()
    {
        QTest::addColumn<QStringList>("captures");  // files in vu1_capture, "name@age seconds"
        QTest::addColumn<int>("stampAge");          // seconds ago; -1: no stamp
        QTest::addColumn<bool>("pending");
        QTest::newRow("nothing recorded") << QStringList() << -1 << false;
        QTest::newRow("captures, no stamp") << QStringList{"block1.bin@100"} << -1 << true;
        QTest::newRow("stamp newer") << QStringList{"a.bin@100", "vu1n_heads_seen.txt@90"} << 10 << false;
        QTest::newRow("one capture newer") << QStringList{"a.bin@100", "b.BIN@5"} << 10 << true;
        QTest::newRow("heads list newer") << QStringList{"vu1n_heads_seen.txt@5"} << 10 << true;
        QTest::newRow("name only begins like the list") << QStringList{"vu1n_heads_seen.txt.old@5"} << -1 << false;
        QTest::newRow("folder named .bin") << QStringList{"dir.bin/@5"} << -1 << false;
        QTest::newRow("other files") << QStringList{"disc-report.json@5", "notes.txt@5"} << -1 << false;
    }
    void pendingNativeCode()
    {
        QFETCH(QStringList, captures);
        QFETCH(int, stampAge);
        QFETCH(bool, pending);
        TestCheckout checkout;
        checkout.addGameToml();
        const QDateTime now = QDateTime::currentDateTime();
        // Ages are measured from a single now taken before any file is written, so the comparisons
        // do not race the clock.
        const auto age = [&](const QString &file, int seconds) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(now.addSecs(-seconds), QFileDevice::FileModificationTime));
        };
        for (const QString &capture : captures) {
            const QString name = capture.section('@', 0, 0);
            const int seconds = capture.section('@', 1).toInt();
            // A trailing slash makes a folder, so dir.bin/ checks that a folder ending in .bin is
            // not taken as a capture.
            if (name.endsWith('/'))
                QDir().mkpath(checkout.path("data/kal1/vu1_capture/" + name));
            else
                age(checkout.write("data/kal1/vu1_capture/" + name, "x"), seconds);
        }
        if (stampAge >= 0)
            age(checkout.write("data/kal1/native.stamp", "x"), stampAge);
        InstallerBackend backend(checkout.root());
        QCOMPARE(backend.hasPendingNativeCode(), pending);
        // firstPlayPrepared depends only on the stamp existing, whatever its age.
        QCOMPARE(backend.firstPlayPrepared(), stampAge >= 0);
    }

    // The profile counts as applied when the cache's CMAKE_CXX_FLAGS:STRING line contains
    // -fprofile-instr-use and data/pgo-stale.txt is absent. The same flag on
    // CMAKE_CXX_FLAGS_RELEASE is not read.
    void pgoApplied_data()
    {
        QTest::addColumn<QByteArray>("flagsLine");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("applied");
        QTest::newRow("profile in use") << QByteArray("CMAKE_CXX_FLAGS:STRING=-O2 -fprofile-instr-use=/b/p.profdata") << false << true;
        QTest::newRow("profile marked stale") << QByteArray("CMAKE_CXX_FLAGS:STRING=-fprofile-instr-use=/p") << true << false;
        QTest::newRow("no profile") << QByteArray("CMAKE_CXX_FLAGS:STRING=-O2") << false << false;
        QTest::newRow("other type tag") << QByteArray("CMAKE_CXX_FLAGS_RELEASE:STRING=-fprofile-instr-use=/p") << false << false;
    }
    void pgoApplied()
    {
        QFETCH(QByteArray, flagsLine);
        QFETCH(bool, stale);
        QFETCH(bool, applied);
        TestCheckout checkout;
        checkout.addGameToml();
        QTemporaryDir builds;
        checkout.addBuild(builds.path() + "/kb");
        QFile cache(builds.path() + "/kb-clang/CMakeCache.txt");
        // Appended to the cache addBuild wrote, so its home-directory line stays and the build is
        // still accepted.
        QVERIFY(cache.open(QIODevice::Append));
        cache.write(flagsLine + "\n");
        cache.close();
        if (stale)
            checkout.write("data/pgo-stale.txt", "");
        InstallerBackend backend(checkout.root());
        QCOMPARE(backend.pgoApplied(), applied);
    }

    // Without a build there is no cache to read, so pgoApplied is false.
    void pgoWithoutBuild()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        InstallerBackend backend(checkout.root());
        QVERIFY(!backend.pgoApplied());
    }

    // One backend sees files written after its construction, so each accessor reads the disk when
    // called, and returns an empty value while nothing is there.
    void markerFiles()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        InstallerBackend backend(checkout.root());
        QVERIFY(!backend.needsRebuild());
        QCOMPARE(backend.discScanReport(), QVariantMap());
        QCOMPARE(backend.recompileElf(), QString());
        QCOMPARE(backend.loadingArt(), QStringList());

        checkout.write("data/needs-rebuild.txt", "");
        checkout.write("data/kal1/vu1_capture/disc-report.json", R"({"complete": true, "files": 3, "blocks": 41})");
        checkout.setLanguagesKey("recompile_elf", "/x/SCUS_904.21");
        // Only png, jpg, jpeg and webp count, in any letter case. The gif, the txt and the folder
        // named g.png are left out, and the result is sorted ignoring case (a, b, C, d) as file
        // URLs.
        for (const char *name : {"b.PNG", "a.jpg", "C.webp", "d.jpeg", "e.gif", "f.txt"})
            checkout.write(QStringLiteral("data/kal1/loading/") + name, "x");
        QDir().mkpath(checkout.path("data/kal1/loading/g.png"));

        QVERIFY(backend.needsRebuild());
        const QVariantMap report = backend.discScanReport();
        QCOMPARE(report.value("complete").toBool(), true);
        QCOMPARE(report.value("blocks").toInt(), 41);
        QCOMPARE(backend.recompileElf(), "/x/SCUS_904.21");
        const QString art = checkout.root() + "/data/kal1/loading/";
        QCOMPARE(backend.loadingArt(), (QStringList{QUrl::fromLocalFile(art + "a.jpg").toString(),
                                                    QUrl::fromLocalFile(art + "b.PNG").toString(),
                                                    QUrl::fromLocalFile(art + "C.webp").toString(),
                                                    QUrl::fromLocalFile(art + "d.jpeg").toString()}));

        // A report whose JSON is an array rather than an object reads as an empty map.
        checkout.write("data/kal1/vu1_capture/disc-report.json", "[1, 2]");
        QCOMPARE(backend.discScanReport(), QVariantMap());
    }

    // The file and https handlers send every QDesktopServices::openUrl call to the catcher. They
    // are unset before the comparisons, so a failing QCOMPARE cannot leave them registered.
    void foldersAndPages()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        TestCheckout checkout;
        checkout.addGameToml();
        InstallerBackend backend(checkout.root());

        backend.openRunnerFolder(); // no build: nothing opens
        // Neither java nor Git opens anything, while git does below, so page names are matched
        // with exact case.
        backend.openRequirementPage("java");
        backend.openRequirementPage("Git");
        QCOMPARE(catcher.urls.size(), 0);

        QTemporaryDir builds;
        const QString runner = checkout.addBuild(builds.path() + "/kb");
        backend.openRunnerFolder();
        backend.openRequirementPage("git");
        backend.openRequirementPage("python");
        QDesktopServices::unsetUrlHandler("file");
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(catcher.urls.size(), 3);
        // The runner folder opens first, as a local-file URL of the folder holding the runner.
        QCOMPARE(catcher.urls.at(0), QUrl::fromLocalFile(QFileInfo(runner).absolutePath()));
        QVERIFY(catcher.urls.at(1).host().contains("git"));
        QVERIFY(catcher.urls.at(2).host().contains("python.org"));
    }
};

// QTEST_MAIN calls initMain before creating the application object, as isolateEnvironment
// requires.
QTEST_MAIN(TestInventory)
#include "tst_inventory.moc"
