// Self-update through the stand-in pwsh and update.ps1: the check's answer taken from the last
// output line, failures as an error map, and the detached apply that quits the launcher.
#include "esperar.h"
#include "installer_backend.h"
#include "installer_test.h"

#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using installer_test::readJson;

class TestUpdate : public QObject
{
    Q_OBJECT

public:
    static void initMain() { installer_test::isolateEnvironment(); }

private slots:
    void check_data()
    {
        QTest::addColumn<QJsonObject>("behaviour");
        QTest::addColumn<QVariantMap>("info");
        QTest::newRow("progress then release")
            << QJsonObject{{"release", QJsonObject{{"version", "0.7.0"}, {"url", "https://example.org/u.zip"},
                                                   {"sha256", "ab"}, {"page", "https://example.org/r"}}}}
            << QVariantMap{{"version", "0.7.0"}, {"url", "https://example.org/u.zip"}, {"sha256", "ab"},
                           {"page", "https://example.org/r"}};
        // Trailing blank lines are skipped, so the JSON line is still the last line. The answer is
        // used even though the exit code is 3, and unknown keys such as "extra" are kept.
        QTest::newRow("JSON and a failing exit")
            << QJsonObject{{"output", "checking\r\n{\"version\": \"1.0\", \"extra\": 2}\n\n"}, {"exit", 3}}
            << QVariantMap{{"version", "1.0"}, {"extra", 2}};
        // Without a JSON answer, the error text is the whole output trimmed at both ends, with
        // inner line breaks kept.
        QTest::newRow("no JSON") << QJsonObject{{"output", "  offline\nno answer  \n"}}
                                 << QVariantMap{{"error", "offline\nno answer"}};
        // JSON that is followed by another line is not taken as the answer, and the whole output
        // becomes the error.
        QTest::newRow("JSON not last") << QJsonObject{{"output", "{\"version\": \"1.0\"}\ndone"}}
                                       << QVariantMap{{"error", "{\"version\": \"1.0\"}\ndone"}};
        // Only a JSON object is accepted as an answer. An array, or empty output, gives an error.
        QTest::newRow("array") << QJsonObject{{"output", "[1]"}} << QVariantMap{{"error", "[1]"}};
        QTest::newRow("nothing") << QJsonObject{{"output", ""}} << QVariantMap{{"error", ""}};
    }
    void check()
    {
        QFETCH(QJsonObject, behaviour);
        QFETCH(QVariantMap, info);
        TestCheckout checkout;
        checkout.addGameToml();
        checkout.installStandins();
        checkout.setStandinConfig({{"update", behaviour}});
        InstallerBackend backend(checkout.root());
        // The spy is created before checkUpdate so it cannot miss an early emission.
        QSignalSpy answers(&backend, &InstallerBackend::updateChecked);
        backend.checkUpdate();
        QVERIFY(answers.wait(30000));
        QCOMPARE(answers.at(0).at(0).toMap(), info);
        // After answering, the check's QProcess must also leave the backend's children within the
        // wait.
        ESPERAR_IGUAL(backend.findChildren<QProcess *>().size(), 0, 15000);
    }

    void severalChecksAnswerEach()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        checkout.installStandins();
        InstallerBackend backend(checkout.root());
        QSignalSpy answers(&backend, &InstallerBackend::updateChecked);
        backend.checkUpdate();
        // The second check starts while the first is still running, and each one must get its own
        // answer.
        backend.checkUpdate();
        ESPERAR_IGUAL(answers.count(), 2, 30000);
        QCOMPARE(answers.at(1).at(0).toMap().value("version").toString(), "0.6.1");
    }

    void checkWithoutPowerShell()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        checkout.installStandins();
        InstallerBackend backend(checkout.root());
        QSignalSpy answers(&backend, &InstallerBackend::updateChecked);
        const QByteArray path = qgetenv("PATH");
        // PATH is restored right after checkUpdate, so this relies on the process start failing
        // inside that call.
        qputenv("PATH", "/nonexistent-folder");
        backend.checkUpdate();
        qputenv("PATH", path);
        // The process that could not start is gone: nothing is left that could answer.
        ESPERAR_IGUAL(backend.findChildren<QProcess *>().size(), 0, 15000);
        // A check whose process never started emits no answer at all, not even an error map.
        QCOMPARE(answers.count(), 0);
    }

    // A refused apply starts nothing and the launcher goes on. The helper plays the launcher
    // twice: refused, then accepted. Had the refused apply started the update script, that
    // script would have recorded its apply first, as soon as its launcher ended; only the
    // accepted one is recorded.
    void applyRefused()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        checkout.installStandins();
        InstallerBackend backend(checkout.root());
        // An empty URL is refused in-process, and applyUpdate returns false.
        QVERIFY(!backend.applyUpdate("", "ab", "0.7.0"));

        const QString helper = installer_test::placeProgram(KAL_INSTALLER_HELPER, checkout.path("bin"));
        QProcess refused;
        refused.start(helper, {"apply", "", "ab", "0.7.0"});
        QVERIFY(refused.waitForFinished(30000));
        // Exit code 3 means the helper ended on its own, because the refused apply did not quit
        // it.
        QCOMPARE(refused.exitCode(), 3); // not quit by the apply
        // The default of true makes a missing "accepted" key fail the comparison as well.
        QCOMPARE(QJsonDocument::fromJson(refused.readAllStandardOutput()).object().value("accepted").toBool(true), false);

        QProcess accepted;
        accepted.start(helper, {"apply", "https://example.org/u.zip", "cd", "0.7.1"});
        QVERIFY(accepted.waitForFinished(30000));
        QCOMPARE(accepted.exitCode(), 0);
        const QString applied = checkout.path("data/update-applied.json");
        // The wait also requires readJson to parse, so a file that is still half-written is not
        // read.
        QVERIFY(QTest::qWaitFor([&]() { return QFileInfo::exists(applied) && !readJson(applied).isNull(); }, 30000));
        QFile applies(checkout.path("data/update-applies.jsonl"));
        QVERIFY(applies.open(QIODevice::ReadOnly));
        // Each apply adds one JSONL line, so a single line holding 0.7.1 shows that the refused
        // apply never ran the script.
        const QList<QByteArray> lines = applies.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(lines.at(0)).object().value("version").toString(), "0.7.1");
    }

    // The apply runs detached and outlives the launcher: the helper plays the launcher.
    void applyQuitsAndHandsOver()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        checkout.installStandins();
        const QString helper = installer_test::placeProgram(KAL_INSTALLER_HELPER, checkout.path("bin"));
        QProcess launcher;
        // The helper starts in the temp folder, so the cwd check below shows that the script runs
        // from the checkout root rather than inheriting the launcher's folder.
        launcher.setWorkingDirectory(QDir::tempPath());
        // The URL contains a space and must reach the script as one argument.
        launcher.start(helper, {"apply", "https://example.org/u 1.zip", "ab12", "0.7.0"});
        QVERIFY(launcher.waitForStarted(30000));
        // The PID is taken while the helper is alive, to compare with the waitPid that the script
        // recorded.
        const qint64 pid = launcher.processId();
        QVERIFY(launcher.waitForFinished(30000));
        QCOMPARE(launcher.exitCode(), 0); // quit by the apply, not by the helper's time limit
        QCOMPARE(QJsonDocument::fromJson(launcher.readAllStandardOutput()).object().value("accepted").toBool(), true);
        const QString applied = checkout.path("data/update-applied.json");
        QVERIFY(QTest::qWaitFor([&]() { return QFileInfo::exists(applied) && !readJson(applied).isNull(); }, 30000));
        const QJsonObject record = readJson(applied).object();
        QCOMPARE(record.value("url").toString(), "https://example.org/u 1.zip");
        QCOMPARE(record.value("sha256").toString(), "ab12");
        QCOMPARE(record.value("version").toString(), "0.7.0");
        // The script recorded the helper's PID and waited for it to exit before applying.
        QCOMPARE(record.value("waitPid").toInteger(), pid);
        QCOMPARE(record.value("waited").toBool(), true);
        QCOMPARE(record.value("cwd").toString(), checkout.root());
    }
};

QTEST_MAIN(TestUpdate)
#include "tst_update.moc"
