// Whole plays with real processes: Lanzador starts kal-session, which runs the stand-in runner
// (kal-fake-runner, scripted through FAKE_RUNNER_COMMANDS in the launcher's environment, which
// the runner inherits). Each end, the failure summary, stop, marks, the menu exchange during a
// play, the pending save slot, a missing kal-session and a launcher that exits mid-play.
#include "card_image.h"
#include "checkout.h"
#include "esperar.h"
#include "lanzador.h"
#include "redactor.h"
#include "session_diagnostics.h"
#include "variante.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>

namespace {

// Created in initMain and reached only through this pointer, so the folder outlives initMain and
// HOME and the XDG folders stay inside it for every case in the process.
QTemporaryDir *hogar = nullptr;
// Default wait in milliseconds for signal spies and polling; the cases that start a copy of this
// program allow twice as long.
constexpr int kEspera = 30000;

// A file that cannot be opened reads as empty, so a polling condition on a log that does not exist
// yet is simply false rather than an error.
QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The parent folders are made first, so a path such as sessions/<id>/session.json can be written
// in one call.
void escribir(const QString &ruta, const QByteArray &contenido)
{
    QDir().mkpath(QFileInfo(ruta).path());
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contenido);
}

// The summary's lines without the recorder's "[<ms> ms] " prefix.
QStringList sinPrefijo(const QString &resumen)
{
    // Static, so it is compiled once; anchored at the start, so only the leading prefix goes, e.g.
    // "[12 ms] Error 4" becomes "Error 4".
    static const QRegularExpression prefijo(QStringLiteral("^\\[[0-9]+ ms\\] "));
    // SkipEmptyParts drops the empty piece after a trailing line feed, so "[3 ms] a\n[9 ms] b\n"
    // gives {"a", "b"}.
    QStringList lineas = resumen.split('\n', Qt::SkipEmptyParts);
    for (QString &l : lineas)
        l.remove(prefijo);
    return lineas;
}

// The condition is tested before any wait, so one that already holds returns at once; qWait keeps
// the event loop running between tries, so process output and queued signals still arrive while
// polling every 50 ms.
bool esperarA(const std::function<bool()> &condicion, int ms = kEspera)
{
    QElapsedTimer reloj;
    reloj.start();
    while (!condicion()) {
        // Reached only after a failed test, so the condition gets one last check after the
        // deadline and then false.
        if (reloj.elapsed() > ms)
            return false;
        QTest::qWait(50);
    }
    return true;
}

} // namespace

// Each case drives a real Lanzador against the runner copied in initTestCase and checks its
// signals, the session folders under registros() and the files the runner leaves beside itself.
class TestJuego : public QObject
{
    Q_OBJECT

protected:
    // Holds the copied runner and the fake ELF for the whole run; each case reads the same two
    // paths.
    QTemporaryDir tmp;
    QString runner;
    QString elf;
    // URLs that QDesktopServices would have opened, collected by abrir instead of reaching a real
    // file browser.
    QList<QUrl> abiertas;

public:
    // Runs before the application object exists, so QStandardPaths and the offscreen platform see
    // these values. KAL_MC0 is cleared so a value from the calling shell cannot reach the boot
    // file that copiaRegional inspects.
    static void initMain()
    {
        hogar = new QTemporaryDir;
        qputenv("HOME", hogar->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (hogar->path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (hogar->path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (hogar->path() + "/cache").toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("KAL_MC0");
    }

public slots:
    // Called by name through the "file" URL handler set in initTestCase, so it must stay a slot
    // taking a QUrl.
    void abrir(const QUrl &url) { abiertas.append(url); }

protected:
    // Starts from the runner, the ELF and language "es"; each key in extra replaces or adds one,
    // e.g. {"elf", X} swaps only the ELF and {"teclas", ...} adds a key.
    QVariantMap peticion(const QVariantMap &extra = {}) const
    {
        QVariantMap p{{"ejecutable", runner}, {"elf", elf}, {"idioma", "es"}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            p.insert(it.key(), it.value());
        return p;
    }

    QString registros(const Lanzador &l) const { return l.carpetaDatos() + "/registros"; }

private slots:
    // Organization and application names fix where carpetaDatos lands inside the temporary home. A
    // copy started with KAL_PRUEBA_COPIA may lack kal-session beside it, and sinKalSession relies
    // on that, so the check is skipped there.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("kal-native-pc"));
        QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "abrir");
        if (!qEnvironmentVariableIsSet("KAL_PRUEBA_COPIA"))
            QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + "/kal-session"));
        // The runner is copied under build/ve2rRuntime/ in tmp; the boot file is later read from
        // this same folder.
        runner = tmp.filePath("build/ve2rRuntime/ps2EntryRunner");
        QVERIFY(QDir().mkpath(QFileInfo(runner).path()));
        QVERIFY(QFile::copy(QStringLiteral(KAL_BIN_DIR "/kal-fake-runner"), runner));
        elf = tmp.filePath("game/SCUS_904.21");
        // The ELF magic followed by 64 filler bytes, 68 bytes in all, written without execute
        // permission, so "runner not executable" can point at it.
        escribir(elf, QByteArray("\x7F" "ELF", 4) + QByteArray(64, 'x'));
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // Cases that set no script must not inherit the previous case's script through the
    // environment.
    void init()
    {
        qunsetenv("FAKE_RUNNER_COMMANDS");
    }

    // Before any play there is no session to export: the error carries the archive's message.
    void exportarSinSesion()
    {
        Lanzador l;
        QSignalSpy errores(&l, &Lanzador::error);
        QSignalSpy exportados(&l, &Lanzador::diagnosticsExported);
        l.exportDiagnostics();
        QCOMPARE(exportados.size(), 0);
        QCOMPARE(errores.size(), 1);
        QCOMPARE(errores.at(0).at(0).toString(), QStringLiteral("diagnosticsError"));
        QVERIFY(!errores.at(0).at(1).toString().isEmpty());
        // Without a running play a mark is refused as well.
        QVERIFY(!l.markDiagnostic("nothing runs"));
    }

    // Two bad runner paths and two bad ELF paths; clave is the first argument the error signal
    // must carry.
    void comprobaciones_data()
    {
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<QString>("clave");
        QTest::newRow("runner missing") << QVariantMap{{"ejecutable", tmp.filePath("none/ps2EntryRunner")}}
                                        << "errorEjecutable";
        QTest::newRow("runner not executable") << QVariantMap{{"ejecutable", tmp.filePath("game/SCUS_904.21")}}
                                               << "errorEjecutable";
        QTest::newRow("elf missing") << QVariantMap{{"elf", tmp.filePath("game/NONE")}} << "errorElf";
        QTest::newRow("elf is a folder") << QVariantMap{{"elf", tmp.filePath("game")}} << "errorElf";
    }

    void comprobaciones()
    {
        QFETCH(QVariantMap, extra);
        QFETCH(QString, clave);
        Lanzador l;
        QSignalSpy errores(&l, &Lanzador::error);
        QSignalSpy cambiado(&l, &Lanzador::jugandoCambiado);
        const QVariantMap p = peticion(extra);
        // Subfolders of menu-settings before the attempt, compared afterwards, so a refused start
        // may not leave a new settings folder behind.
        const QStringList antes = QDir(l.carpetaDatos() + "/menu-settings").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY(!l.iniciar(p, {}));
        QCOMPARE(errores.size(), 1);
        QCOMPARE(errores.at(0).at(0).toString(), clave);
        // The error's second argument is the rejected path: the ELF for errorElf, the runner
        // otherwise.
        QCOMPARE(errores.at(0).at(1).toString(), p.value(clave == "errorElf" ? "elf" : "ejecutable").toString());
        QCOMPARE(cambiado.size(), 0);
        QVERIFY(!l.jugando());
        QCOMPARE(QDir(l.carpetaDatos() + "/menu-settings").entryList(QDir::Dirs | QDir::NoDotAndDotDot), antes);
    }

    void finales_data()
    {
        QTest::addColumn<QByteArray>("guion");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<bool>("fallo");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QStringList>("resumen"); // without the recorder's prefixes

        // Nine "Error i" lines with "plain" after each third one (i = 3, 6, 9); the expected
        // summary skips those and the three tail lines and keeps Error 4 to Error 9.
        QByteArray errores;
        for (int i = 1; i <= 9; ++i)
            errores += "print Error " + QByteArray::number(i) + " in the renderer\n" + (i % 3 ? "" : "print plain\n");
        // "fatal " plus 494 letters gives a 500-character line, well over the 200 characters the
        // summary is cut to.
        const QString fatal = "fatal " + QString(494, 'z');

        // A zero exit yields an empty summary and no failure, even though one printed line names
        // an error.
        QTest::newRow("completed") << QByteArray("print hello\nprint an error that does not count\nexit 0")
                                   << 0 << false << "completed" << QStringList{};
        QTest::newRow("last six error lines in file order")
            << errores + "print tail one\nprint tail two\nprint tail three\nexit 3" << 3 << true << "nonzero_exit"
            << QStringList{"Error 4 in the renderer", "Error 5 in the renderer", "Error 6 in the renderer",
                           "Error 7 in the renderer", "Error 8 in the renderer", "Error 9 in the renderer"};
        // With no error lines the summary is the last four lines, so "a" of five is dropped; the
        // next row shows that fewer lines are all kept.
        QTest::newRow("last four lines without errors")
            << QByteArray("print a\nprint b\nprint c\nprint d\nprint e\nexit 1") << 1 << true << "nonzero_exit"
            << QStringList{"b", "c", "d", "e"};
        QTest::newRow("two lines only") << QByteArray("print one\nprint two\nexit 7") << 7 << true << "nonzero_exit"
                                        << QStringList{"one", "two"};
        QTest::newRow("long fatal line cut") << QByteArray("print " + fatal.toLatin1() + "\nprint x\nexit 2") << 2
                                             << true << "nonzero_exit" << QStringList{"<200>"};
        // The crash code is not fixed, so -1 makes the case compare against the exit_code the
        // session wrote.
        QTest::newRow("crash") << QByteArray("print Segmentation fault ahead\ncrash SEGV") << -1 << true << "crashed"
                               << QStringList{"Segmentation fault ahead"};
    }

    void finales()
    {
        QFETCH(QByteArray, guion);
        QFETCH(int, codigo);
        QFETCH(bool, fallo);
        QFETCH(QString, estado);
        QFETCH(QStringList, resumen);

        Lanzador l;
        QSignalSpy terminado(&l, &Lanzador::juegoTerminado);
        QSignalSpy cambiado(&l, &Lanzador::jugandoCambiado);
        QSignalSpy errores(&l, &Lanzador::error);
        qputenv("FAKE_RUNNER_COMMANDS", guion);
        // Success is known at once: jugando is true and jugandoCambiado has fired once before the
        // play ends.
        QVERIFY(l.iniciar(peticion(), {}));
        QVERIFY(l.jugando());
        QCOMPARE(cambiado.size(), 1);
        QVERIFY(terminado.wait(kEspera));
        QCOMPARE(errores.size(), 0);
        QVERIFY(!l.jugando());
        // The end brings the second and last jugandoCambiado.
        QCOMPARE(cambiado.size(), 2);

        const QString sesion = SessionDiagnostics::latest(registros(l));
        QVERIFY(!sesion.isEmpty());
        const QJsonObject m = SessionDiagnostics::sessionMetadata(sesion);
        QCOMPARE(m.value("state").toString(), estado);
        QCOMPARE(l.rutaRegistro(), sesion + "/runtime.log");
        const QList<QVariant> fin = terminado.at(0);
        // For the crash row the code in the signal must equal the session metadata's exit_code.
        QCOMPARE(fin.at(0).toInt(), codigo == -1 ? int(m.value("exit_code").toInteger()) : codigo);
        QCOMPARE(fin.at(1).toBool(), fallo);
        // The third argument lies from 0 to 29 for each of these plays.
        QVERIFY(fin.at(2).toInt() >= 0 && fin.at(2).toInt() < 30);
        const QStringList real = sinPrefijo(fin.at(3).toString());
        // The cut line keeps its recorder prefix, so the raw summary string, not the stripped
        // line, is exactly 200 characters.
        if (resumen == QStringList{"<200>"}) {
            QCOMPARE(real.size(), 1);
            QCOMPARE(fin.at(3).toString().size(), 200);
            QVERIFY(real.at(0).startsWith("fatal zzz"));
        } else {
            QCOMPARE(real, resumen);
        }
        // Whatever the end had queued has been delivered: still one end.
        QVERIFY(entregadoLoPendiente(&l));
        QCOMPARE(terminado.size(), 1);
    }

    // Sessions whose recorder was killed before they ended (their events hold no end) are
    // cleaned up after a play starts, off the GUI thread: each counted as crashed, written back,
    // and only the ten newest finished sessions stay.
    void sesionesSinRecorder()
    {
        Lanzador l;
        QStringList muertas;
        // Twelve sessions with zero-padded ids 00 to 11, so name order is age order and 00 is the
        // oldest.
        for (int i = 0; i < 12; ++i) {
            const QString id = QStringLiteral("20200101-0000%1-000-0000abcd").arg(i, 2, 10, QLatin1Char('0'));
            muertas << registros(l) + "/sessions/" + id;
            // Left "running" with a single process_started event and no end, as a killed recorder
            // would leave them.
            escribir(muertas.last() + "/session.json", QJsonDocument(QJsonObject{{"schema", 1}, {"id", id}, {"state", "running"}}).toJson());
            escribir(muertas.last() + "/events.jsonl", R"({"type":"process_started","utc":"2020-01-01T00:00:00.000Z","elapsed_ms":1})" "\n");
        }
        QSignalSpy terminado(&l, &Lanzador::juegoTerminado);
        qputenv("FAKE_RUNNER_COMMANDS", "exit 0");
        QVERIFY(l.iniciar(peticion(), {}));
        QVERIFY(terminado.wait(kEspera));
        const auto estado = [](const QString &carpeta) {
            return SessionDiagnostics::readJson(carpeta + "/session.json").value("state").toString();
        };
        // Done once each dead session has either been deleted or been rewritten as crashed.
        const auto resueltas = [&] {
            for (const QString &m : muertas)
                if (QFileInfo::exists(m) && estado(m) != QLatin1String("crashed"))
                    return false;
            return true;
        };
        ESPERAR(resueltas(), 30000);
        int finales = 0;
        for (const QFileInfo &f : QDir(registros(l) + "/sessions").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            finales += SessionDiagnostics::finalState(estado(f.absoluteFilePath())) ? 1 : 0;
        // Twelve crashed sessions plus the play's own are thirteen finished ones; trimming to ten,
        // plus the play's own, allows at most eleven.
        QVERIFY2(finales <= 11, qPrintable(QString::number(finales))); // ten, and the play's own
        // The two oldest ids must be among those removed.
        QVERIFY(!QFileInfo::exists(muertas.first()) && !QFileInfo::exists(muertas.at(1)));
    }

    // The environment reaches the runner (a line feed included) but the snapshot leaves such a
    // value out; the game's menu change written during the play is taken in afterwards.
    void entornoYMenu()
    {
        Lanzador l;
        QSignalSpy terminado(&l, &Lanzador::juegoTerminado);
        QSignalSpy menu(&l, &Lanzador::cambiosMenu);
        // The runner prints three variables and whether load.request exists, writes the menu file
        // 7.json, and exits.
        qputenv("FAKE_RUNNER_COMMANDS",
                "env VELKARN_TECLAS\nenv VELKARN_IDIOMA\nenv KAL_SKIP_FMV\nload\n"
                "menu 7.json {\"vsync\": true, \"audioVolume\": 40}\nexit 0");
        // Set only around iniciar; the runner still reports it unset, so this value is not passed
        // to the game.
        qputenv("KAL_SKIP_FMV", "1");
        const bool iniciado = l.iniciar(peticion({{"teclas", "primera\nsegunda"}}), {});
        qunsetenv("KAL_SKIP_FMV");
        QVERIFY(iniciado);
        QVERIFY(terminado.wait(kEspera));
        const QString log = QString::fromUtf8(leer(l.rutaRegistro()));
        // The second half of the value appears on its own recorder-prefixed log line, showing the
        // value reached the runner whole, line feed included.
        QVERIFY2(QRegularExpression("VELKARN_TECLAS=primera\n\\[[0-9]+ ms\\] segunda\n").match(log).hasMatch(),
                 qPrintable(log));
        QVERIFY(log.contains("VELKARN_IDIOMA=es\n"));
        QVERIFY(log.contains("KAL_SKIP_FMV unset\n"));
        QVERIFY(log.contains("load.request absent\n"));

        // The boot file beside the runner starts with its header line and the ELF path, then holds
        // variables such as the language, but not the multi-line keys value or KAL_MENU_SETTINGS.
        const QByteArray boot = leer(QFileInfo(runner).path() + "/kal-native.boot");
        QVERIFY(boot.startsWith("KAL_NATIVE_BOOT_V1\n" + elf.toUtf8() + "\n"));
        QVERIFY(boot.contains("\nVELKARN_IDIOMA=es\n"));
        QVERIFY(!boot.contains("VELKARN_TECLAS"));
        QVERIFY(!boot.contains("KAL_MENU_SETTINGS"));

        // The launcher took the game's menu change in by itself, by the end of the play at the latest.
        QCOMPARE(menu.size(), 1);
        QCOMPARE(menu.at(0).at(0).toMap(), (QVariantMap{{"vsync", true}, {"audioVolume", 40}}));
        QCOMPARE(l.sincronizarMenu(), QVariantMap{});
    }

    // Stop only asks: it writes stop.request, and the end comes as for any play.
    void detenerDuranteElJuego()
    {
        Lanzador l;
        QSignalSpy terminado(&l, &Lanzador::juegoTerminado);
        // With no play running, detener writes no request and emits nothing.
        l.detener(); // nothing runs: nothing happens
        qputenv("FAKE_RUNNER_COMMANDS", "print listo\nforever");
        QVERIFY(l.iniciar(peticion(), {}));
        // A second start during a play returns false; the spy's single end later shows no extra
        // play began.
        QVERIFY(!l.iniciar(peticion(), {})); // already running: refused without a signal
        // Waiting for the runner's own output ensures the session exists before the mark is sent.
        QVERIFY(esperarA([&] { return leer(l.rutaRegistro()).contains("listo"); }));
        QVERIFY(l.markDiagnostic("the bridge flickers"));
        l.detener();
        QVERIFY(terminado.wait(kEspera));
        const QJsonObject m = SessionDiagnostics::sessionMetadata(SessionDiagnostics::latest(registros(l)));
        QCOMPARE(m.value("stop_requested").toBool(), true);
        // Once the play has ended marks are refused.
        QVERIFY(!l.markDiagnostic("too late"));
        const QString peticionParada = QFileInfo(l.rutaRegistro()).path() + "/stop.request";
        // After the end, detener must not write stop.request again.
        QFile::remove(peticionParada);
        l.detener();
        QVERIFY(!QFile::exists(peticionParada));
        // The mark made during the play was recorded among the session's events.
        QVERIFY(leer(QFileInfo(l.rutaRegistro()).path() + "/events.jsonl").contains("the bridge flickers"));

        // The archive of the last play, its folder shown in the file browser.
        QSignalSpy exportados(&l, &Lanzador::diagnosticsExported);
        abiertas.clear();
        l.exportDiagnostics();
        QCOMPARE(exportados.size(), 1);
        const QString archivo = exportados.at(0).at(0).toString();
        QVERIFY(QFileInfo(archivo).isFile());
        // The archive's folder, not the archive file, is what gets opened.
        QCOMPARE(abiertas, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(archivo).absolutePath())});
    }

    // A slot chosen before the start reaches the game as load.request; one chosen for another
    // executable is dropped and the game starts all the same.
    void ranuraPendiente()
    {
        // A separate folder, so this ELF copy has its own memory card image and save-slot
        // directory beside it.
        const QString carpeta = tmp.filePath("conranuras");
        const QString elfRanuras = carpeta + "/SCUS_904.21";
        QVERIFY(QDir().mkpath(carpeta));
        QVERIFY(QFile::copy(elf, elfRanuras));
        CardImage tarjeta;
        CardImage::Save s0;
        s0.record = 0;
        s0.file = 0;
        s0.number = 1;
        s0.label = "uno";
        CardImage::Save s2;
        s2.record = 2;
        s2.file = 1;
        s2.number = 2;
        s2.label = "dos";
        // Two saves on records 0 and 2; record 1 is left empty, so the listing below must skip it.
        tarjeta.addGame("BASLUS-21000KAL", {s0, s2});
        QVERIFY(tarjeta.save((carpeta + "/Mcd001.ps2").toStdString(), true));
        // The directory file names the card's game folder the slots belong to.
        escribir(carpeta + "/.kal-save-slots/directory", "BASLUS-21000KAL\n");

        Lanzador l;
        QList<int> ranuras;
        for (const QVariant &registro : l.partidasIndividuales(elfRanuras))
            ranuras << registro.toMap().value("slot").toInt();
        QCOMPARE(ranuras, (QList<int>{0, 2}));
        QSignalSpy terminado(&l, &Lanzador::juegoTerminado);
        // The slot stays pending until a start of this same ELF takes it.
        QVERIFY(l.seleccionarPartida(elfRanuras, 2));
        qputenv("FAKE_RUNNER_COMMANDS", "load 5000\nexit 0");
        QVERIFY(l.iniciar(peticion({{"elf", elfRanuras}}), {}));
        QVERIFY(terminado.wait(kEspera));
        // The pending slot reached the runner as load.request with the chosen slot number.
        QVERIFY2(leer(l.rutaRegistro()).contains("load.request 2\n"), leer(l.rutaRegistro()).constData());

        // Pending for elfRanuras, but the start below uses the default ELF, so no request is
        // written and the game runs anyway.
        QVERIFY(l.seleccionarPartida(elfRanuras, 0));
        qputenv("FAKE_RUNNER_COMMANDS", "load 300\nexit 0");
        QVERIFY(l.iniciar(peticion(), {})); // the other executable
        QVERIFY(terminado.wait(kEspera));
        QVERIFY(leer(l.rutaRegistro()).contains("load.request absent\n"));

        // Not pending any more: the next start of that executable queues nothing.
        qputenv("FAKE_RUNNER_COMMANDS", "load 300\nexit 0");
        QVERIFY(l.iniciar(peticion({{"elf", elfRanuras}}), {}));
        QVERIFY(terminado.wait(kEspera));
        QVERIFY(leer(l.rutaRegistro()).contains("load.request absent\n"));
    }

    // The launcher exits while the game runs: kal-session (and the game) keep running and still
    // answer a stop request; the session then ends normally.
    void liberarAlSalir()
    {
        QString sesion;
        {
            Lanzador l;
            qputenv("FAKE_RUNNER_COMMANDS", "print sigo\nforever");
            QVERIFY(l.iniciar(peticion(), {}));
            QVERIFY(esperarA([&] { return leer(l.rutaRegistro()).contains("sigo"); }));
            sesion = QFileInfo(l.rutaRegistro()).path();
        }
        // kal-session still takes a mark after the launcher is gone (its next tick), and the
        // session still runs.
        QVERIFY(SessionDiagnostics::mark(sesion, QStringLiteral("after the launcher")));
        QVERIFY(esperarA([&] { return leer(sesion + "/events.jsonl").contains("after the launcher"); }));
        QCOMPARE(SessionDiagnostics::sessionMetadata(sesion).value("state").toString(), QStringLiteral("running"));
        // The stop request is also written directly, as the launcher would have done.
        escribir(sesion + "/stop.request", "stop\n");
        QVERIFY(esperarA([&] {
            return SessionDiagnostics::finalState(SessionDiagnostics::sessionMetadata(sesion).value("state").toString());
        }));
    }

    void regional()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        // The checkout holds a game manifest and an "eu" regional build whose entry is registered.
        const QJsonObject entrada = checkout.addRegionalBuild("eu");
        checkout.writeRegistrations(QJsonArray{entrada});
        const QString bin = checkout.path("bin");
        QVERIFY(QDir().mkpath(bin));
        // The test program and kal-session are copied into the checkout's bin folder so the copy's
        // launcher finds that checkout and its registration.
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), bin + "/tst_juego"));
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/kal-session", bin + "/kal-session"));
        QProcess hijo;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert("KAL_PRUEBA_COPIA", "1");
        // The entry travels as compact JSON in the environment; copiaRegional reads elf, runner
        // and dataDir from it.
        entorno.insert("KAL_PRUEBA_REGIONAL", QString::fromUtf8(QJsonDocument(entrada).toJson(QJsonDocument::Compact)));
        hijo.setProcessEnvironment(entorno);
        hijo.setProcessChannelMode(QProcess::MergedChannels);
        // The argument makes the copy run only copiaRegional; success needs exit code 0 and that
        // case's PASS line in the merged output.
        hijo.start(bin + "/tst_juego", {"copiaRegional"});
        QVERIFY(hijo.waitForFinished(kEspera * 2));
        const QByteArray salida = hijo.readAll();
        QVERIFY2(hijo.exitCode() == 0 && salida.contains("PASS   : TestJuegoCopia::copiaRegional()"), salida.constData());
    }

    void sinKalSession()
    {
        // A folder holding only the copy, so it has no kal-session beside it.
        QTemporaryDir carpeta;
        const QString copia = carpeta.filePath("tst_juego");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copia));
        // The owner execute bit is added before the copy is started.
        QVERIFY(QFile::setPermissions(copia, QFile::permissions(copia) | QFile::ExeOwner));
        QProcess hijo;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert("KAL_PRUEBA_COPIA", "1");
        hijo.setProcessEnvironment(entorno);
        hijo.setProcessChannelMode(QProcess::MergedChannels);
        hijo.start(copia, {"copiaSinKalSession"});
        QVERIFY(hijo.waitForFinished(kEspera));
        const QByteArray salida = hijo.readAll();
        QVERIFY2(hijo.exitCode() == 0 && salida.contains("PASS   : TestJuegoCopia::copiaSinKalSession()"), salida.constData());
    }

    // The data folder's play lock cannot be taken (a folder in its place): kal-session starts
    // no game, and the launcher says the game did not start; once the lock can be taken again,
    // the play runs.
    void sinCerrojo()
    {
        Lanzador l;
        // Any lock file is removed first, and a folder is made at its path so the lock cannot be
        // taken.
        const QString cerrojo = SessionDiagnostics::playLockPath(registros(l));
        QVERIFY(!QFileInfo::exists(cerrojo) || QFile::remove(cerrojo));
        QVERIFY(QDir().mkpath(cerrojo));
        QSignalSpy terminado(&l, &Lanzador::juegoTerminado);
        QSignalSpy errores(&l, &Lanzador::error);
        qputenv("FAKE_RUNNER_COMMANDS", "print played\nexit 0");
        QVERIFY(l.iniciar(peticion(), {}));
        QVERIFY(terminado.wait(kEspera));
        // The play ends with the failure flag set, errorArranque is emitted once and no runtime
        // log is written.
        QCOMPARE(terminado.at(0).at(1).toBool(), true);
        QCOMPARE(errores.size(), 1);
        QCOMPARE(errores.at(0).at(0).toString(), QStringLiteral("errorArranque"));
        QVERIFY(!QFileInfo::exists(l.rutaRegistro()));

        // With the folder gone, the same request plays normally and the runner's output reaches
        // the log.
        QVERIFY(QDir().rmdir(cerrojo));
        QVERIFY(l.iniciar(peticion(), {}));
        QVERIFY(terminado.wait(kEspera));
        QCOMPARE(terminado.at(1).at(1).toBool(), false);
        QVERIFY(leer(l.rutaRegistro()).contains("played"));
        qunsetenv("FAKE_RUNNER_COMMANDS");
    }

    // A play whose checkout sits under /media/<name>/ (a removable disc), with a game that prints
    // the checkout's paths, a home folder, the machine's names and addresses, and a build whose
    // CMake flags name them too: the exported report archive holds none of them.
    void informeRedactado()
    {
        const QString medios = QStringLiteral("/media");
        const bool habiaMedios = QFileInfo::exists(medios);
        // A random eight-character suffix keeps the name unique and tests the report for a word it
        // cannot already contain.
        const QString nombre = QStringLiteral("kalprueba") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        const QString base = medios + QLatin1Char('/') + nombre;
        // Creating a folder in /media may need root, so without it the case is skipped instead of
        // failing.
        if (!QDir().mkpath(base))
            QSKIP(qPrintable(QStringLiteral("%1 cannot be created (a folder in /media needs root): the archive "
                                            "of a play from a checkout there is not checked").arg(base)));
        // Removes the checkout on every exit from the case, and /media too when this case created
        // it.
        const auto limpiar = qScopeGuard([&] {
            QDir(base).removeRecursively();
            if (!habiaMedios)
                QDir().rmdir(medios);
        });

        TestCheckout checkout(base + QStringLiteral("/juegos/kal"));
        checkout.addGameToml();
        // Runtime metadata written into the checkout alongside the game manifest.
        checkout.write("engine/runtime.toml", "[runtime]\ncommit = \"0123abcd\"\n");
        QFile juego(QStringLiteral(KAL_BIN_DIR "/kal-fake-runner"));
        QVERIFY(juego.open(QIODevice::ReadOnly));
        const QString runnerMedia = checkout.addBuild(checkout.path("build"), juego.readAll());
        // CMakeCache.txt sits two levels above the runner, and its flags are made to name the
        // checkout and a /home folder under the random name.
        QFile cache(QFileInfo(QFileInfo(runnerMedia).path()).path() + "/CMakeCache.txt");
        QVERIFY(cache.open(QIODevice::Append));
        cache.write(("CMAKE_CXX_FLAGS:STRING=-I" + checkout.path("engine/include") + " -fprofile-use=/home/" + nombre
                     + "/pgo/kal.profdata\n")
                        .toUtf8());
        cache.close();
        const QString elfMedia = checkout.addLanguage("en", "English");
        const QString bin = checkout.path("bin");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), bin + "/tst_juego"));
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/kal-session", bin + "/kal-session"));

        const Redactor::Identity &maquina = Redactor::Identity::ofThisMachine();
        // The script prints the checkout root, /home and /media paths under the random name, the
        // login and host, and two addresses; "é" is passed as escape text, and copiaInforme
        // expects it as UTF-8 in the report.
        const QString guion = QStringLiteral(
            "print started in %1/tools/pipeline\n"
            "print cache /home/%2/.cache/kal and /media/%2/otro/disco.iso\n"
            "print caf\\xc3\\xa9 in %1/engine\n"
            "print user %3 on %4, prompt %2@estacion:~$ and peer 10.20.30.40 and fe80::1\n"
            "exit 0")
                                  .arg(checkout.root(), nombre, maquina.login, maquina.host);
        QProcess hijo;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert("KAL_PRUEBA_COPIA", "1");
        // runner, elf, the random name and the script travel to the copy as one JSON object.
        entorno.insert("KAL_PRUEBA_INFORME",
                       QString::fromUtf8(QJsonDocument(QJsonObject{{"runner", runnerMedia}, {"elf", elfMedia},
                                                                   {"nombre", nombre}, {"guion", guion}})
                                             .toJson(QJsonDocument::Compact)));
        hijo.setProcessEnvironment(entorno);
        hijo.setProcessChannelMode(QProcess::MergedChannels);
        hijo.start(bin + "/tst_juego", {"copiaInforme"});
        QVERIFY(hijo.waitForFinished(kEspera * 2));
        const QByteArray salida = hijo.readAll();
        QVERIFY2(hijo.exitCode() == 0 && salida.contains("PASS   : TestJuegoCopia::copiaInforme()"), salida.constData());
    }
};

// The halves of regional, informeRedactado and sinKalSession that run in a copy of this program (KAL_PRUEBA_COPIA
// set), started by those cases with the function's name.
class TestJuegoCopia : public TestJuego
{
    Q_OBJECT

private slots:
    // Run by sinKalSession in a copy of this program that has no kal-session beside it.
    void copiaSinKalSession()
    {
        Lanzador l;
        QSignalSpy errores(&l, &Lanzador::error);
        QSignalSpy cambiado(&l, &Lanzador::jugandoCambiado);
        QSignalSpy terminado(&l, &Lanzador::juegoTerminado);
        // Without kal-session the start is refused at once with this message and the menu-settings
        // folder is never created.
        QVERIFY(!l.iniciar(peticion(), {}));
        QCOMPARE(errores.size(), 1);
        QCOMPARE(errores.at(0).at(0).toString(), QStringLiteral("diagnosticsError"));
        QCOMPARE(errores.at(0).at(1).toString(), QStringLiteral("Cannot create the report or find kal-session.exe."));
        QVERIFY(!QFileInfo::exists(l.carpetaDatos() + "/menu-settings"));

        // A kal-session that exists but cannot be executed: the start is reported later.
        escribir(QCoreApplication::applicationDirPath() + "/kal-session", "not a program");
        QVERIFY(l.iniciar(peticion(), {}));
        QVERIFY(esperarA([&] { return errores.size() == 2; }));
        QCOMPARE(errores.at(1).at(0).toString(), QStringLiteral("errorArranque"));
        QVERIFY(!errores.at(1).at(1).toString().isEmpty());
        // jugandoCambiado fires twice, on the start and on the failed end.
        ESPERAR_IGUAL(cambiado.size(), 2, 15000);
        QVERIFY(!l.jugando());
        // A start that failed ends nothing: with what it queued delivered, still no end.
        QVERIFY(entregadoLoPendiente(&l));
        QCOMPARE(terminado.size(), 0);
    }

    // Run by regional in a copy of this program placed in a checkout with a registered
    // regional build, so that the launcher finds the registration.
    void copiaRegional()
    {
        const QJsonObject e = QJsonDocument::fromJson(qgetenv("KAL_PRUEBA_REGIONAL")).object();
        const QString elfRegional = e.value("elf").toString();
        const QString runnerRegional = e.value("runner").toString();
        const QString datos = e.value("dataDir").toString();
        Lanzador l;
        QSignalSpy errores(&l, &Lanzador::error);
        QSignalSpy terminado(&l, &Lanzador::juegoTerminado);

        // The regional executable with another runner is refused.
        QVERIFY(!l.iniciar({{"ejecutable", runner}, {"elf", elfRegional}}, {}));
        QCOMPARE(errores.size(), 1);
        QCOMPARE(errores.at(0).at(0).toString(), QStringLiteral("errorEjecutable"));
        QCOMPARE(errores.at(0).at(1).toString(), runner);
        QVERIFY(!QFile::exists(QFileInfo(runner).path() + "/kal-native.boot"));

        // The registered runner plus extra options; the checks below show which of them reach the
        // boot file.
        QVERIFY(l.iniciar({{"ejecutable", runnerRegional}, {"elf", elfRegional}, {"aspecto", "16:9"},
                           {"capturaVu1", tmp.filePath("captura")}, {"partidas", tmp.filePath("partidas")}},
                          {}));
        QVERIFY(terminado.wait(kEspera));
        QCOMPARE(terminado.at(0).at(0).toInt(), 0);
        QCOMPARE(terminado.at(0).at(1).toBool(), false);
        QVERIFY(leer(l.rutaRegistro()).contains("regional runner eu"));
        const QByteArray boot = leer(QFileInfo(runnerRegional).path() + "/kal-native.boot");
        // Saves go to the saves folder under the registration's dataDir.
        QVERIFY2(boot.contains("\nKAL_SAVES_DIR=" + datos.toUtf8() + "/saves\n"), boot.constData());
        QVERIFY(boot.contains("\nKAL_PERF_FRAME_PC=0x1F0000\n"));
        QVERIFY(boot.contains("\nKAL_VU1_CAPTURE_MISSES=0\n"));
        // KAL_MC0 points at the card image path Lanzador reports for this ELF.
        QVERIFY(boot.contains("\nKAL_MC0=" + l.rutaTarjeta(elfRegional).toUtf8() + "\n"));
        // None of these keys appear, even though capture, aspect and saves options were given.
        QVERIFY(!boot.contains("KAL_VU1_CAPTURA="));
        QVERIFY(!boot.contains("VELKARN_PANORAMICO"));
        QVERIFY(!boot.contains("KAL_SAVE_ASSETS"));
    }

    // Run by informeRedactado in a copy of this program inside a checkout under /media/<name>/,
    // so that the launcher takes that checkout for its repository.
    void copiaInforme()
    {
        const QJsonObject e = QJsonDocument::fromJson(qgetenv("KAL_PRUEBA_INFORME")).object();
        const QString nombre = e.value("nombre").toString();
        // Set before the Lanzador exists so the runner inherits the script.
        qputenv("FAKE_RUNNER_COMMANDS", e.value("guion").toString().toUtf8());
        Lanzador l;
        QSignalSpy terminado(&l, &Lanzador::juegoTerminado);
        QSignalSpy exportado(&l, &Lanzador::diagnosticsExported);
        QVERIFY(l.iniciar({{"ejecutable", e.value("runner").toString()}, {"elf", e.value("elf").toString()}}, {}));
        QVERIFY(terminado.wait(kEspera));
        QCOMPARE(terminado.at(0).at(0).toInt(), 0);
        l.exportDiagnostics();
        QCOMPARE(exportado.size(), 1);
        // The archive stores its entries as they are: its bytes are the report's text.
        const QByteArray zip = leer(exportado.at(0).at(0).toString());
        QVERIFY(zip.startsWith("PK"));
        const QString texto = QString::fromUtf8(zip);
        // Each check pairs a private value from the script or the CMake flags with its <path>,
        // <user>, <host> or <ip> placeholder in the report text.
        QVERIFY2(texto.contains("started in <path>/tools/pipeline"), "the repository as the game prints it");
        QVERIFY(texto.contains("\"CMAKE_CXX_FLAGS\": \"-I<path>/engine/include -fprofile-use=<user>/pgo/kal.profdata\""));
        QVERIFY(texto.contains("cache <user>/.cache/kal and <user>/otro/disco.iso"));
        QVERIFY(texto.contains("prompt <user>@<host>:~$ and peer <ip> and <ip>"));
        QVERIFY(texto.contains(QString::fromUtf8("caf\xc3\xa9 in <path>/engine")));

        // Besides the random name and both addresses, the login and the first label of the host
        // name are checked when they have at least three characters.
        QStringList privados = {nombre, "10.20.30.40", "fe80::1"};
        const Redactor::Identity &maquina = Redactor::Identity::ofThisMachine();
        for (const QString &palabra : {maquina.login, maquina.host.section('.', 0, 0)}) {
            if (palabra.size() >= 3)
                privados << palabra;
        }
        for (const QString &privado : privados) {
            // Whole-word, case-insensitive match: letters, digits or underscore on either side
            // mean no hit, so a value inside a longer word does not count.
            const QRegularExpression palabra("(?<![A-Za-z0-9_])" + QRegularExpression::escape(privado) + "(?![A-Za-z0-9_])",
                                             QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch hallado = palabra.match(texto);
            QVERIFY2(!hallado.hasMatch(),
                     qPrintable(privado + " in: " + texto.mid(std::max<qsizetype>(0, hallado.capturedStart() - 120), 240)));
        }
    }
};

// Runs TestJuegoCopia when KAL_PRUEBA_COPIA is set and TestJuego otherwise.
KAL_TEST_MAIN_CON_VARIANTE(TestJuego, TestJuegoCopia, "KAL_PRUEBA_COPIA")
#include "tst_juego.moc"
