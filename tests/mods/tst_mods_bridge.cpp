// The mod tool bridge: finding the checkout and the interpreter, one tool run and how its
// outcome is judged (the launcher's own reasons as text keys), one run at a time, shortening
// texts and choosing a mod's headline problem.
#include "mods_checkout.h"
#include "esperar.h"
#include "installer_backend.h"
#include "mods_model.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs `body` with PATH pointing at an empty folder, so no interpreter is found on it.
template<typename F>
void sinPath(F body)
{
    // PATH is saved so it can be put back afterwards, and the temporary folder is empty, so a
    // lookup of python3 on PATH finds nothing while `body` runs.
    const QByteArray anterior = qgetenv("PATH");
    QTemporaryDir vacio;
    qputenv("PATH", vacio.path().toLocal8Bit());
    body();
    // The old PATH comes back even when a QVERIFY inside `body` fails, because a failing check
    // returns only from the lambda and not from sinPath.
    qputenv("PATH", anterior);
}

// Builds a diagnostic whose mod is always "m"; a null `severity` leaves the key out, which the "no
// severity" row of primerError needs.
QJsonObject diag(const char *severity, const QString &message)
{
    QJsonObject d{{"message", message}, {"mod", "m"}};
    if (severity)
        d.insert("severity", QString::fromLatin1(severity));
    return d;
}

} // namespace

class TestModsBridge : public QObject
{
    Q_OBJECT

private slots:
    void rootSearch();
    void interpreterSearch_data();
    void interpreterSearch();
    void ejecutarJudgesTheOutcome_data();
    void ejecutarJudgesTheOutcome();
    void ejecutarTimeoutKillsTheTool();
    void oneRunAtATime();
    void ejecutarLauncherTexts();
    void recortar_data();
    void recortar();
    void primerError_data();
    void primerError();
};

// A model built from `aqui()` takes every path from the newest checkout, and the interpreter is
// found through the python3 link that the checkout puts on PATH.
void TestModsBridge::rootSearch()
{
    ModsCheckout checkout;
    ModsModel model(ModsCheckout::aqui());
    QCOMPARE(model.repoRoot(), checkout.root());
    QCOMPARE(model.modsDir(), checkout.root() + "/data/mods");
    QCOMPARE(model.cli(), checkout.root() + "/tools/mods/kal_mods_cli.py");
    QVERIFY(model.pythonReady());

    // The checkout it is given wins over the current folder: the tool runs in that checkout.
    ModsCheckout otra;
    // The current folder is moved to the first checkout, so the model can only reach `otra`
    // through the Checkout value it is given; `otra` records the run and `checkout` records
    // nothing.
    QDir::setCurrent(checkout.root());
    ModsModel conInstalador(Checkout::at(otra.root()));
    QCOMPARE(conInstalador.repoRoot(), otra.root());
    QCOMPARE(conInstalador.modsDir(), otra.root() + "/data/mods");
    QVERIFY(correr(conInstalador, {"status", "--json"}, 20000).ok);
    QCOMPARE(otra.commands(), QStringList{"status"});
    QVERIFY(checkout.calls().isEmpty());
}

void TestModsBridge::interpreterSearch_data()
{
    QTest::addColumn<bool>("portable");
    QTest::addColumn<bool>("portableExecutable");
    QTest::addColumn<bool>("emptyPath");
    QTest::addColumn<QString>("expected"); // "portable", "path" or "none"

    QTest::newRow("portable preferred over PATH") << true << true << false << "portable";
    QTest::newRow("portable not executable: PATH") << true << false << false << "path";
    QTest::newRow("no portable: PATH") << false << false << false << "path";
    QTest::newRow("portable without PATH") << true << true << true << "portable";
    QTest::newRow("nothing at all") << false << false << true << "none";
}

void TestModsBridge::interpreterSearch()
{
    QFETCH(bool, portable);
    QFETCH(bool, portableExecutable);
    QFETCH(bool, emptyPath);
    QFETCH(QString, expected);

    ModsCheckout checkout;
    // This is the python3 found first on PATH; the wrapper below execs it by absolute path, so the
    // wrapper still works when PATH is emptied.
    const QString real = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QVERIFY(!real.isEmpty());
    QString portatil;
    if (portable) {
        // A wrapper that leaves a mark, so the test sees which interpreter ran the tool.
        const QByteArray script = "#!/bin/sh\necho ran > \"${0%/*}/used\"\nexec " + real.toUtf8()
                                  + " \"$@\"\n";
        portatil = portableExecutable
                       ? checkout.writeExecutable(QStringLiteral("data/_tools/python/bin/python3"), script)
                       : checkout.write(QStringLiteral("data/_tools/python/bin/python3"), script);
    }

    // The model is built inside the lambda, so the interpreter is looked up under whatever PATH
    // sinPath has set.
    auto comprobar = [&] {
        ModsModel model(ModsCheckout::aqui());
        if (expected == QLatin1String("none")) {
            QVERIFY(!model.pythonReady());
            QVERIFY(model.python().isEmpty());
            return;
        }
        QVERIFY(model.pythonReady());
        if (expected == QLatin1String("portable"))
            QCOMPARE(model.python(), portatil);
        else
            QCOMPARE(model.python(), real);
        // A real tool run proves the chosen interpreter works, and the mark file then shows which
        // one ran: it exists only in the "portable" rows.
        const ModsModel::Salida salida = correr(model, {"profiles", "--json"}, 20000);
        QVERIFY2(salida.ok, qPrintable(salida.fallo.clave + " " + salida.error));
        QCOMPARE(QFile::exists(checkout.path("data/_tools/python/bin/used")), expected == "portable");
    };
    if (emptyPath)
        sinPath(comprobar);
    else
        comprobar();
}

void TestModsBridge::ejecutarJudgesTheOutcome_data()
{
    QTest::addColumn<QJsonObject>("behaviour"); // the stand-in's behaviour for "list"
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("error");   // standard error as the tool wrote it
    QTest::addColumn<QString>("clave");   // the failure for the player: key and detail
    QTest::addColumn<QString>("detalle");

    const QString largo = QString(300, QLatin1Char('e'));
    const QString herramienta = QStringLiteral("modsTextoHerramienta");
    const QString sinMensaje = QStringLiteral("modsFalloSinMensaje");
    // The success row has no "exit" key and expects code 0; stdout "  [1, 2]\n" is only trimmed,
    // to "[1, 2]", so the text is kept but not simplified.
    QTest::newRow("success") << QJsonObject{{"stdout", "  [1, 2]\n"}} << true << 0 << "[1, 2]" << "" << "" << "";
    // Output on stderr does not make a run fail while the exit code is 0; the trimmed stderr is
    // still returned in `error`.
    QTest::newRow("stderr with exit 0 kept but ok")
        << QJsonObject{{"stdout", "[]"}, {"stderr", "careful"}, {"exit", 0}} << true << 0 << "[]"
        << "careful" << "" << "";
    // When stdout is pure JSON it is never shown to the player, so a failure with only JSON output
    // gets the no-message key and an empty detail, while `texto` still holds the JSON.
    QTest::newRow("JSON object only")
        << QJsonObject{{"stdout", "{\"mods\": []}"}, {"exit", 1}} << false << 1 << "{\"mods\": []}" << ""
        << sinMensaje << "";
    QTest::newRow("JSON array only")
        << QJsonObject{{"stdout", "[3]"}, {"exit", 2}} << false << 2 << "[3]" << "" << sinMensaje << "";
    // With stderr empty, plain stdout becomes the detail, shortened to 220: the 300 'e's become
    // 219 'e's plus U+2026.
    QTest::newRow("300-character plain text")
        << QJsonObject{{"stdout", largo}, {"exit", 1}} << false << 1 << largo << ""
        << herramienta << QString(219, QLatin1Char('e')) + QChar(0x2026);
    // The detail has its whitespace simplified ("disk is full"), while `texto` only has its ends
    // trimmed and keeps the inner newlines and spaces.
    QTest::newRow("plain text simplified")
        << QJsonObject{{"stdout", "disk\n\n  is   full\n"}, {"exit", 4}} << false << 4
        << "disk\n\n  is   full" << "" << herramienta << "disk is full";
    // When both channels have text, the detail comes from stderr, and "  boom \n" is trimmed to
    // "boom" in both `error` and the detail.
    QTest::newRow("stderr wins over stdout")
        << QJsonObject{{"stdout", "plain"}, {"stderr", "  boom \n"}, {"exit", 1}} << false << 1 << "plain"
        << "boom" << herramienta << "boom";
    QTest::newRow("UTF-8 on both channels")
        << QJsonObject{{"stdout", "ação ✓"}, {"stderr", "não"}, {"exit", 1}} << false << 1 << "ação ✓"
        << "não" << herramienta << "não";
    // No output at all on a failing run gives the no-message key, and the exit code 3 is still
    // reported.
    QTest::newRow("silent failure") << QJsonObject{{"exit", 3}} << false << 3 << "" << "" << sinMensaje << "";
}

void TestModsBridge::ejecutarJudgesTheOutcome()
{
    QFETCH(QJsonObject, behaviour);
    QFETCH(bool, ok);
    QFETCH(int, codigo);
    QFETCH(QString, texto);
    QFETCH(QString, error);
    QFETCH(QString, clave);
    QFETCH(QString, detalle);

    ModsCheckout checkout;
    // The control object is keyed by command word, so only the "list" run follows `behaviour`.
    checkout.setControl({{"list", behaviour}});
    ModsModel model(ModsCheckout::aqui());
    const ModsModel::Salida salida = correr(model, {"list", "-p", "launcher", "--json"}, 20000);
    QCOMPARE(salida.ok, ok);
    QCOMPARE(salida.codigo, codigo);
    QCOMPARE(salida.texto, texto);
    QCOMPARE(salida.error, error);
    QCOMPARE(salida.fallo, (ModsModel::Mensaje{clave, detalle}));
    // The tool got "-I" handling from the interpreter and exactly these arguments.
    QCOMPARE(checkout.calls(), (QList<QStringList>{{"list", "-p", "launcher", "--json"}}));
}

void TestModsBridge::ejecutarTimeoutKillsTheTool()
{
    ModsCheckout checkout;
    // The tool sleeps far past the limit.
    checkout.write("tools/mods/standin-control.json", "{\"list\": {\"sleep\": 60}}");
    ModsModel model(ModsCheckout::aqui());
    const ModsModel::Salida salida = correr(model, {"list", "-p", "launcher", "--json"}, 400);
    QVERIFY(!salida.ok);
    // A killed run has no exit code of its own: the code is -1, the failure is the no-response key
    // and stdout is dropped.
    QCOMPARE(salida.codigo, -1);
    QCOMPARE(salida.fallo, (ModsModel::Mensaje{"modsSinRespuesta", {}}));
    QVERIFY(salida.texto.isEmpty());
    QCOMPARE(model.pidHerramienta(), 0);

    // Nothing of the killed tool is left running: no process still has the script open.
    QProcess pgrep;
    // pgrep -f matches against whole command lines and exits with 1 when nothing matches, so exit
    // code 1 proves no process still runs this checkout's script.
    pgrep.start("pgrep", {"-f", checkout.root() + "/tools/mods/kal_mods_cli.py"});
    QVERIFY(pgrep.waitForFinished(5000));
    QCOMPARE(pgrep.exitCode(), 1);
}

// A run does not wait for the tool: the call returns at once, a second run is refused while
// the first goes on, and the outcome arrives once, later, with the tool's process reaped.
void TestModsBridge::oneRunAtATime()
{
    ModsCheckout checkout;
    // "status" sleeps 1 s, so the first run still holds the tool when the second ejecutar is
    // tried.
    checkout.setControl({{"status", QJsonObject{{"sleep", 1}}}});
    ModsModel model(ModsCheckout::aqui());
    int entregas = 0;
    ModsModel::Salida primera;
    // ejecutar returns true once the run is accepted; the callback is the only way the result
    // comes back, and it is counted in `entregas`.
    QVERIFY(model.ejecutar({"status", "--json"}, 20000, [&](const ModsModel::Salida &s) {
        ++entregas;
        primera = s;
    }));
    const qint64 pid = model.pidHerramienta();
    QVERIFY(pid > 0);
    // The refused run returns false, and its callback must never fire: `entregas` ends at exactly
    // 1.
    QVERIFY(!model.ejecutar({"profiles", "--json"}, 20000, [&](const ModsModel::Salida &) { ++entregas; }));
    QCOMPARE(entregas, 0);
    QVERIFY(QTest::qWaitFor([&] { return entregas > 0; }, 60000));
    QVERIFY2(primera.ok, qPrintable(primera.fallo.clave + " " + primera.error));
    QCOMPARE(model.pidHerramienta(), 0);
    QVERIFY(!procesoVivo(pid));
    // `entregas` is read again after entregadoLoPendiente, so a late or repeated delivery would
    // show up as 2.
    QVERIFY(entregadoLoPendiente(&model));
    QCOMPARE(entregas, 1);
    QCOMPARE(checkout.commands(), QStringList{"status"});
    // Free again: the next run is taken.
    QVERIFY(correr(model, {"profiles", "--json"}, 20000).ok);
}

void TestModsBridge::ejecutarLauncherTexts()
{
    {
        ModsCheckout checkout;
        // With the script removed, the run fails before any process starts: code -1 and the
        // missing-tool key.
        QFile::remove(checkout.path("tools/mods/kal_mods_cli.py"));
        ModsModel model(ModsCheckout::aqui());
        const ModsModel::Salida salida = correr(model, {"status", "--json"}, 15000);
        QVERIFY(!salida.ok);
        QCOMPARE(salida.codigo, -1);
        QCOMPARE(salida.fallo, (ModsModel::Mensaje{"modsFaltaHerramienta", {}}));
    }
    {
        ModsCheckout checkout;
        // With no portable interpreter and an empty PATH, no Python is found; `calls()` stays
        // empty because the tool never ran to record a call.
        sinPath([&] {
            ModsModel model(ModsCheckout::aqui());
            const ModsModel::Salida salida = correr(model, {"status", "--json"}, 15000);
            QVERIFY(!salida.ok);
            QCOMPARE(salida.fallo, (ModsModel::Mensaje{"modsSinPython", {}}));
        });
        QVERIFY(checkout.calls().isEmpty());
    }
    {
        // The portable interpreter vanishes after the model chose it: Python cannot start.
        ModsCheckout checkout;
        // A portable file that is executable is chosen when the model is built; removing it
        // afterwards makes the start itself fail, and the detail carries the system's reason.
        const QString portatil = checkout.writeExecutable("data/_tools/python/bin/python3", "#!/bin/sh\n");
        ModsModel model(ModsCheckout::aqui());
        QCOMPARE(model.python(), portatil);
        QVERIFY(QFile::remove(portatil));
        const ModsModel::Salida salida = correr(model, {"status", "--json"}, 15000);
        QVERIFY(!salida.ok);
        QCOMPARE(salida.codigo, -1);
        QCOMPARE(salida.fallo.clave, QStringLiteral("modsNoArranca"));
        QVERIFY(!salida.fallo.detalle.isEmpty()); // why the system could not start it
    }
}

void TestModsBridge::recortar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("short") << "all good" << "all good";
    QTest::newRow("white space simplified") << "  a \n\t b\r\n  c " << "a b c";
    QTest::newRow("exactly 220") << QString(220, 'x') << QString(220, 'x');
    QTest::newRow("221 cut to 219 and ellipsis") << QString(221, 'x') << QString(219, 'x') + QChar(0x2026);
    // The raw text has 400 characters but only 201 after simplifying, so nothing is cut: the
    // length limit applies to the simplified text.
    QTest::newRow("long only before simplifying")
        << QString(100, 'a') + QString(200, ' ') + QString(100, 'b')
        << QString(100, 'a') + ' ' + QString(100, 'b');
    QTest::newRow("empty") << "" << "";
    // Whitespace alone simplifies to an empty string, and an empty string is returned unchanged.
    QTest::newRow("blank") << " \n\t " << "";
}

void TestModsBridge::recortar()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString result = ModsModel::recortar(text, 220);
    QCOMPARE(result, expected);
    // In every row the result fits the limit of 220.
    QVERIFY(result.size() <= 220);
}

void TestModsBridge::primerError_data()
{
    QTest::addColumn<QJsonArray>("diagnostics");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QJsonArray{} << "";
    // The first "error" has an empty message, so the headline falls back to the first diagnostic's
    // message "A", not to the later error "B".
    QTest::newRow("first error's message empty: first diagnostic")
        << QJsonArray{diag("warning", "A"), diag("error", ""), diag("error", "B")} << "A";
    // Any error outranks the warnings and info entries before it.
    QTest::newRow("error after warnings")
        << QJsonArray{diag("warning", "A"), diag("info", "C"), diag("error", "B")} << "B";
    QTest::newRow("only warnings") << QJsonArray{diag("warning", "A"), diag("warning", "D")} << "A";
    QTest::newRow("no severity") << QJsonArray{diag(nullptr, "plain")} << "plain";
    // Simplifying "  bad\n\nfile  " followed by 300 'z' gives "bad file " (9 characters) plus the
    // 300 'z'; cut to 219 characters this keeps 210 'z', then U+2026 is added.
    QTest::newRow("error shortened")
        << QJsonArray{diag("error", "  bad\n\nfile  " + QString(300, 'z'))}
        << "bad file " + QString(210, 'z') + QChar(0x2026);
    // Only the exact lowercase "error" counts as an error, so "ERROR" loses to the first
    // diagnostic.
    QTest::newRow("severity is case-sensitive")
        << QJsonArray{diag("warning", "A"), diag("ERROR", "B")} << "A";
}

void TestModsBridge::primerError()
{
    QFETCH(QJsonArray, diagnostics);
    QFETCH(QString, expected);
    // `count` starts at -5, so the check proves primerError always writes the full number of
    // diagnostics, 0 included.
    int count = -5;
    QCOMPARE(ModsModel::primerError(diagnostics, count), expected);
    QCOMPARE(count, int(diagnostics.size()));
}

QTEST_GUILESS_MAIN(TestModsBridge)
#include "tst_mods_bridge.moc"
