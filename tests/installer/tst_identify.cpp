// Disc identification through the stand-in identify.py run by a real Python: records in the
// identifier's order, regional builds marked playable, failure records, refusals, and the
// launcher's --identify-discs mode as a process.
#include "installer_backend.h"
#include "esperar.h"
#include "installer_test.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

// Each test builds its own World, so checkouts, images and identifier settings never carry over
// from one test into the next. Only the environment set once by initMain is shared across the run.
class TestIdentify : public QObject
{
    Q_OBJECT

public:
    // Runs before QTEST_MAIN creates the application object, which is the order isolateEnvironment
    // requires. HOME, the XDG folders and PATH then point at a private temporary folder for the
    // whole run.
    static void initMain() { installer_test::isolateEnvironment(); }

private:
    // A checkout with the stand-ins, a portable Python, a registered PAL build and three images:
    // a.iso (the supported edition), b.chd (the registered PAL edition), c.iso (PAL, other text).
    struct World
    {
        TestCheckout checkout;
        QString a, b, c;
        // The registration is written before the images. Its elf_crc and text_sha1 both match
        // b.chd, but c.iso matches only in elf_crc. That split is what makes b playable and leaves
        // c as the identifier reported it in checkRecords.
        World()
        {
            checkout.addGameToml();
            checkout.installStandins();
            checkout.addPortablePython();
            checkout.writeRegistrations({checkout.addRegionalBuild(
                "PAL", "Europe", {{"elf_crc", "1a2b3c4d"}, {"text_sha1", "aa11"}})});
            // a.iso differs from the registered build in both region and elf_crc, so it is
            // expected back compatible, with no playable key at all.
            a = checkout.writeDiscImage("discs/a.iso", {{"label", "Kaldrith (USA)"}, {"region", "NTSC-U"},
                                                        {"elf_crc", "5a3c96e1"}, {"text_sha1", "ff00"}});
            b = checkout.writeDiscImage("discs/b.chd", {{"label", "Kaldrith (Europe)"}, {"region", "PAL"},
                                                        {"elf_crc", "1a2b3c4d"}, {"text_sha1", "aa11"}});
            c = checkout.writeDiscImage("discs/c.iso", {{"label", "Kaldrith (Europe) Rev 1"}, {"region", "PAL"},
                                                        {"elf_crc", "1a2b3c4d"}, {"text_sha1", "bb22"}});
        }
    };

    // Shared by the in-process test and the --identify-discs process test. Both paths must
    // therefore produce the same three records, in the order the paths were passed: a, b, c.
    static void checkRecords(const QVariantList &discs, const World &world)
    {
        QCOMPARE(discs.size(), 3);
        const QVariantMap a = discs.at(0).toMap();
        const QVariantMap b = discs.at(1).toMap();
        const QVariantMap c = discs.at(2).toMap();
        QCOMPARE(a.value("path").toString(), world.a);
        QCOMPARE(a.value("compatible").toBool(), true);
        // Absence is checked rather than false: a compatible disc is not tagged with playable at
        // all.
        QVERIFY(!a.contains("playable"));
        QCOMPARE(b.value("path").toString(), world.b);
        QCOMPARE(b.value("playable").toBool(), true);
        // The regional match rewrites b's record with reason_code regional_installed, an empty
        // problem list and a region:PAL selection, while the label read from the image stays.
        QCOMPARE(b.value("reason_code").toString(), "regional_installed");
        QCOMPARE(b.value("problems").toList(), QVariantList());
        QCOMPARE(b.value("selection").toString(), "region:PAL");
        QCOMPARE(b.value("label").toString(), "Kaldrith (Europe)");
        // Same region and executable but other text data: left as the identifier wrote it.
        QCOMPARE(c.value("path").toString(), world.c);
        QVERIFY(!c.contains("playable"));
        // The identifier's own reason and its single problem come through untouched for c.
        QCOMPARE(c.value("reason_code").toString(), "region_not_ported");
        QCOMPARE(c.value("problems").toList().size(), 1);
    }

private slots:
    // Logs the order of signals to prove identifying is already false when identified is emitted.
    // A handler that reads identifying() while handling the result therefore sees the finished
    // state.
    void regionalEditionsMarked()
    {
        World world;
        InstallerBackend backend(world.checkout.root());
        QStringList order;
        bool identifyingAtResult = true;
        QVariantList discs;
        QStringList log;
        connect(&backend, &InstallerBackend::identifyingChanged, this, [&]() {
            order << QStringLiteral("identifying:%1").arg(backend.identifying());
        });
        connect(&backend, &InstallerBackend::identified, this, [&](const QVariantList &list) {
            order << "identified";
            identifyingAtResult = backend.identifying();
            discs = list;
        });
        connect(&backend, &InstallerBackend::logLine, this, [&](const QString &line) { log << line; });
        backend.identify({world.a, world.b, world.c});
        // identify() sets identifying before returning, while the result arrives later from the
        // event loop, hence the wait of up to 30 seconds.
        QVERIFY(backend.identifying());
        QVERIFY(QTest::qWaitFor([&]() { return order.contains("identified"); }, 30000));
        // Exactly one true-then-false pair, followed by the result. A second identifyingChanged,
        // or a result before the false, fails this comparison.
        QCOMPARE(order, (QStringList{"identifying:1", "identifying:0", "identified"}));
        QVERIFY(!identifyingAtResult);
        checkRecords(discs, world);
        QVERIFY(log.join('\n').contains("identify: reading " + world.b));
    }

    // Each row makes the identifier misbehave differently, and every row must collapse into the
    // same import_failed record per disc. Only the row where the interpreter cannot start expects
    // the problem to be readable text.
    void failures_data()
    {
        QTest::addColumn<QJsonObject>("behaviour");
        QTest::addColumn<bool>("pythonBroken");
        QTest::addColumn<bool>("problemText"); // the problem is a non-empty text
        QTest::newRow("object instead of array") << QJsonObject{{"output", R"({"path": "a.iso"})"}} << false << false;
        // A non-zero exit discards the records even when valid JSON was printed.
        QTest::newRow("exit code 1 with records")
            << QJsonObject{{"output", R"([{"path": "a.iso", "compatible": true}])"}, {"exit", 1}} << false << false;
        // An empty array for two requested discs counts as a failure rather than an empty answer.
        QTest::newRow("empty array") << QJsonObject{{"output", "[]"}} << false << false;
        QTest::newRow("no output") << QJsonObject{{"output", ""}} << false << false;
        QTest::newRow("interpreter does not start") << QJsonObject{} << true << true;
    }
    void failures()
    {
        QFETCH(QJsonObject, behaviour);
        QFETCH(bool, pythonBroken);
        QFETCH(bool, problemText);
        World world;
        world.checkout.setStandinConfig({{"identify", behaviour}});
        // Owner-read only keeps the interpreter file present but not executable, so the process
        // fails to start instead of not being found.
        if (pythonBroken) // the portable Python is there but cannot be run
            QFile::setPermissions(world.checkout.path("data/_tools/python/bin/python3"), QFile::ReadOwner);
        InstallerBackend backend(world.checkout.root());
        QSignalSpy identified(&backend, &InstallerBackend::identified);
        // b comes before a, so the failure records must follow the requested order, not a sorted
        // one.
        backend.identify({world.b, world.a});
        QVERIFY(identified.wait(30000));
        const QVariantList discs = identified.at(0).at(0).toList();
        QCOMPARE(discs.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QVariantMap disc = discs.at(i).toMap();
            QCOMPARE(disc.value("path").toString(), i == 0 ? world.b : world.a);
            QCOMPARE(disc.value("compatible").toBool(), false);
            QCOMPARE(disc.value("reason_code").toString(), "import_failed");
            QCOMPARE(disc.value("problems").toList().size(), 1);
            if (problemText)
                QVERIFY(!disc.value("problems").toList().first().toString().isEmpty());
            QVERIFY(!disc.contains("playable"));
        }
        QVERIFY(!backend.identifying());
        // The failure is reported once, whether the end came first or the failed start's queued
        // report: with both delivered, still one answer.
        QVERIFY(entregadoLoPendiente(&backend));
        // Counted after entregadoLoPendiente, so a second identified emission queued by the failed
        // start would show up here as a count of 2.
        QCOMPARE(identified.count(), 1);
    }

    // While one identification runs, an empty list, further identify calls and run() are all
    // refused without starting anything. The 800 ms delay keeps the first identification running
    // long enough for every refusal to land during it.
    void refusals()
    {
        World world;
        world.checkout.setStandinConfig({{"identify", QJsonObject{{"delay", 800}}}});
        InstallerBackend backend(world.checkout.root());
        QSignalSpy changed(&backend, &InstallerBackend::identifyingChanged);
        QSignalSpy identified(&backend, &InstallerBackend::identified);
        // The empty list is refused before anything starts, so no identifyingChanged fires.
        backend.identify({});
        QCOMPARE(changed.count(), 0);
        backend.identify({world.a});
        // Called while a's identification is still running; b must not appear in the result.
        backend.identify({world.b});
        // run() is refused as well while identifying, and running stays false.
        QVERIFY(!backend.run("tools", {}));
        QVERIFY(!backend.running());
        // The refused calls started nothing: identification went on and off once.
        QCOMPARE(changed.count(), 1);
        QVERIFY(identified.wait(30000));
        // Its process released and what it queued delivered, nothing else can answer.
        QVERIFY(QTest::qWaitFor([&] { return backend.findChildren<QProcess *>().isEmpty(); }, 30000));
        QVERIFY(entregadoLoPendiente(&backend));
        QCOMPARE(identified.count(), 1);
        QCOMPARE(changed.count(), 2);
        const QVariantList discs = identified.at(0).at(0).toList();
        QCOMPARE(discs.size(), 1);
        // Only the first request's image comes back, showing the second identify was dropped, not
        // queued.
        QCOMPARE(discs.first().toMap().value("path").toString(), world.a);
    }

    // The launcher mode runs once with good records and once with an identifier that prints an
    // object instead of an array.
    void identifyDiscsMode_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::newRow("records") << false;
        QTest::newRow("identifier prints an object") << true;
    }
    void identifyDiscsMode()
    {
        QFETCH(bool, broken);
        World world;
        if (broken)
            world.checkout.setStandinConfig({{"identify", QJsonObject{{"output", "{}"}}}});
        // Copied into the checkout's bin folder so the launcher finds this checkout from its own
        // location.
        const QString launcher = installer_test::placeProgram(KAL_LAUNCHER_PATH, world.checkout.path("bin"));
        QProcess process;
        process.start(launcher, {"--identify-discs", world.a, world.b, world.c});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // Exit code 0 is expected even with the broken identifier: the failure travels in the
        // records, not in the exit status.
        QCOMPARE(process.exitCode(), 0);
        const QByteArray out = process.readAllStandardOutput();
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(out, &error);
        // The raw stdout becomes the failure message, so output that is not a JSON array is
        // visible in the test log.
        QVERIFY2(document.isArray(), out.constData());
        if (!broken) {
            checkRecords(document.array().toVariantList(), world);
            return;
        }
        // In the broken case each path still gets its own record, in argument order, with
        // reason_code import_failed.
        const QJsonArray records = document.array();
        QCOMPARE(records.size(), 3);
        const QStringList paths{world.a, world.b, world.c};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(records.at(i).toObject().value("path").toString(), paths.at(i));
            QCOMPARE(records.at(i).toObject().value("reason_code").toString(), "import_failed");
        }
    }
};

// QTEST_MAIN calls initMain before constructing the application object, which isolateEnvironment
// needs.
QTEST_MAIN(TestIdentify)
#include "tst_identify.moc"
