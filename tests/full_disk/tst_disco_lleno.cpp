// Every writer a player depends on, on a disk that is full: a restore, a save copy, a session
// persist, an export and the runner's boot snapshot each leave the previous file exactly as it
// was and report the failure; kal-session whose disk fills during the play keeps the previous
// session.json and exits with the "not recorded" code, which the launcher reports.
#include "card_image.h"
#include "disco_pequeno.h"
#include "esperar.h"
#include "informe_previo.h"
#include "lanzador.h"
#include "runner_environment.h"
#include "session_diagnostics.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool escribir(const QString &ruta, const QByteArray &contenido)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(contenido) == contenido.size()
        && f.flush();
}

// A real memory card (a copy is put back only when it reads as one), different for each `relleno`.
QByteArray tarjeta(char relleno)
{
    CardImage card;
    card.fillFree(std::uint8_t(relleno));
    const std::vector<std::uint8_t> imagen = card.image(true);
    return QByteArray(reinterpret_cast<const char *>(imagen.data()), qsizetype(imagen.size()));
}

// Files below `carpeta` whose names hold `parte` (leftover temporaries, partial copies).
QStringList buscar(const QString &carpeta, const QString &parte)
{
    QStringList hallados;
    const QFileInfoList todos = QDir(carpeta).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &info : todos) {
        if (info.fileName().contains(parte))
            hallados.append(info.fileName());
        if (info.isDir() && !info.isSymLink())
            hallados += buscar(info.filePath(), parte);
    }
    return hallados;
}

} // namespace

class TestDiscoLleno : public QObject
{
    Q_OBJECT

    QTemporaryDir hogar;

private slots:
    void initTestCase()
    {
        qunsetenv("KAL_MC0");
        qputenv("HOME", hogar.path().toUtf8());
        qputenv("XDG_DATA_HOME", (hogar.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (hogar.path() + "/config").toUtf8());
        QCoreApplication::setOrganizationName(QStringLiteral("kal-native-pc"));
        QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
    }

    void escritores_data()
    {
        QTest::addColumn<QString>("escritor");
        QTest::newRow("restore over the card") << "restore";
        QTest::newRow("save copy") << "copia";
        QTest::newRow("session persist") << "sesion";
        QTest::newRow("report export") << "exportar";
        QTest::newRow("runner boot snapshot") << "arranque";
    }

    // The file a writer replaces lies on the full disk, everything it only reads on another.
    void escritores()
    {
        QFETCH(QString, escritor);
        DiscoPequeno disco(20 * 1024 * 1024);
        REQUIERE_DISCO(disco);
        QTemporaryDir fuera;
        Lanzador lanzador;

        QString vigilado;      // the file that must stay byte for byte
        std::function<bool()> escribirAhora;
        QString carpetaSinRestos = disco.ruta();

        if (escritor == "restore") {
            // The current card on the full disk; the copy to restore and the backup elsewhere.
            const QString elf = disco.ruta("game/SCUS_904.21");
            QVERIFY(escribir(elf, "elf"));
            vigilado = disco.ruta("game/Mcd001.ps2");
            QVERIFY(escribir(vigilado, tarjeta('a')));
            const QString copias = fuera.filePath("saves");
            QVERIFY(escribir(copias + "/20240101-000000/Mcd001.ps2", tarjeta('b')));
            escribirAhora = [&lanzador, copias, elf] {
                return lanzador.restaurarPartida(copias, "20240101-000000", elf);
            };
        } else if (escritor == "copia") {
            const QString elf = fuera.filePath("game/SCUS_904.21");
            QVERIFY(escribir(elf, "elf"));
            QVERIFY(escribir(fuera.filePath("game/Mcd001.ps2"), tarjeta('c')));
            const QString copias = disco.ruta("saves");
            QVERIFY(escribir(copias + "/20240101-000000/save.json", R"({"label":"old"})"));
            vigilado = copias + "/20240101-000000/save.json";
            escribirAhora = [&lanzador, copias, elf] {
                const QString nombre = lanzador.guardarPartida(copias, elf, "full");
                // Nothing half-made may be listed as a copy.
                return !nombre.isEmpty() || lanzador.partidas(copias).size() != 0;
            };
        } else if (escritor == "sesion" || escritor == "exportar") {
            const QString sesion = SessionDiagnostics::create(disco.ruta("registros"), {});
            QVERIFY(!sesion.isEmpty());
            vigilado = sesion + "/session.json";
            QJsonObject datos = SessionDiagnostics::readJson(vigilado);
            datos.insert("state", "completed");
            datos.insert("exit_code", 0);
            QVERIFY(SessionDiagnostics::saveJson(vigilado, datos));
            if (escritor == "sesion") {
                datos.insert("note", QString(2000, 'x'));
                escribirAhora = [vigilado, datos] { return SessionDiagnostics::saveJson(vigilado, datos); };
            } else {
                escribirAhora = [sesion] {
                    QString error;
                    const QString archivo = SessionDiagnostics::exportZip(sesion, &error);
                    return !archivo.isEmpty() || error.isEmpty();
                };
            }
        } else if (escritor == "arranque") {
            const QString runner = disco.ruta("build/ps2EntryRunner");
            vigilado = disco.ruta("build/kal-native.boot");
            QVERIFY(escribir(vigilado, "KAL_OLD=1\n"));
            escribirAhora = [runner] {
                QProcessEnvironment entorno;
                entorno.insert("KAL_NEW", QString(3000, 'v'));
                return RunnerEnvironment::writeBootSnapshot(runner, "/game/SCUS_904.21", entorno);
            };
        }

        const QByteArray antes = leer(vigilado);
        QVERIFY(disco.llenar());
        QVERIFY2(!escribirAhora(), "a write on a full disk was reported as done");
        QCOMPARE(leer(vigilado), antes);
        // A cancelled save file leaves no temporary behind.
        disco.vaciar();
        QCOMPARE(buscar(carpetaSinRestos, ".relleno"), QStringList());
        const QStringList restos = buscar(carpetaSinRestos, QStringLiteral("."));
        for (const QString &resto : restos)
            QVERIFY2(!resto.contains(QRegularExpression("\\.[A-Za-z0-9]{6}$")),
                     qPrintable("leftover temporary " + resto));
        // With room again the same write succeeds.
        QVERIFY(escribirAhora());
    }

    // An export on a full disk says that the disk is full, and where: kal-session's message
    // (exit 2), the window's error for the export and for the report preview (the catalogue
    // key with the folder), whether the summary or the archive found no room.
    void exportarSinEspacio()
    {
        QTemporaryDir fuera;
        Lanzador lanzador;
        const QString registros = lanzador.carpetaDatos() + "/registros";
        QVERIFY(QDir().mkpath(registros));
        DiscoPequeno disco(4 * 1024 * 1024, registros);
        REQUIERE_DISCO(disco);
        const QString sesion = SessionDiagnostics::create(registros, {});
        QVERIFY(!sesion.isEmpty());
        QVERIFY(escribir(sesion + "/runtime.log", QByteArray(200 * 1024, 'r')));
        const QString carpetaSesiones = QDir::toNativeSeparators(QFileInfo(sesion).absolutePath());

        // The preview reads the session (and writes its summary) while there is room.
        InformePrevio &informe = *qobject_cast<InformePrevio *>(lanzador.informe());
        informe.abrir(sesion);
        ESPERAR(informe.listo() || !informe.error().isEmpty(), 30000);
        QVERIFY2(informe.listo(), qPrintable(informe.error()));
        QVERIFY(disco.llenar());

        // The archive finds no room: the preview's export, through the window's error signal.
        QSignalSpy error(&lanzador, &Lanzador::error);
        informe.exportar();
        ESPERAR(!informe.exportando(), 30000);
        QCOMPARE(error.count(), 1);
        QCOMPARE(error.at(0).at(0).toString(), QStringLiteral("diagnosticsDiskFull"));
        QCOMPARE(error.at(0).at(1).toString(), carpetaSesiones);

        // Nor does the summary: the export of the window, and kal-session's.
        QVERIFY(QFile::remove(sesion + "/summary.json"));
        QVERIFY(disco.llenar());
        lanzador.exportDiagnostics();
        QCOMPARE(error.count(), 2);
        QCOMPARE(error.at(1).at(0).toString(), QStringLiteral("diagnosticsDiskFull"));
        QCOMPARE(error.at(1).at(1).toString(), QDir::toNativeSeparators(sesion));

        QProcess exportar;
        exportar.start(QStringLiteral(KAL_BIN_DIR "/kal-session"),
                       {QStringLiteral("--export"), sesion, fuera.filePath("report.zip")});
        QVERIFY(exportar.waitForFinished(60000));
        QCOMPARE(exportar.exitCode(), 2);
        const QString mensaje = QString::fromUtf8(exportar.readAllStandardError());
        QVERIFY2(mensaje.contains("The disk is full") && mensaje.contains(QDir::toNativeSeparators(sesion)),
                 qPrintable(mensaje));
        QVERIFY(!QFile::exists(fuera.filePath("report.zip")));

        // With room again the export is made.
        disco.vaciar();
        QString motivo;
        const QString archivo = SessionDiagnostics::exportZip(sesion, &motivo);
        QVERIFY2(!archivo.isEmpty(), qPrintable(motivo));
    }

    // The disk fills while the game runs: kal-session cannot save the final state, keeps the
    // last good session.json, exits with its own code, and the launcher says the play was not
    // recorded.
    void kalSessionSinEspacio()
    {
        DiscoPequeno disco(4 * 1024 * 1024);
        REQUIERE_DISCO(disco);
        QTemporaryDir fuera;
        const QString menu = fuera.filePath("menu");
        QVERIFY(QDir().mkpath(menu));
        const QString sesion = SessionDiagnostics::create(disco.ruta("registros"), {});
        QVERIFY(!sesion.isEmpty());

        QProcess proceso;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert("KAL_MENU_SETTINGS", menu);
        // The runner waits for the test's go (a load request) before it ends normally.
        entorno.insert("FAKE_RUNNER_COMMANDS", "print started\nload 60000\nprint ending\nexit 0");
        proceso.setProcessEnvironment(entorno);
        proceso.start(QStringLiteral(KAL_BIN_DIR "/kal-session"),
                      {sesion, QStringLiteral(KAL_BIN_DIR "/kal-fake-runner"), fuera.filePath("SCUS_904.21"),
                       fuera.path()});
        const QString json = sesion + "/session.json";
        ESPERAR(SessionDiagnostics::readJson(json).value("state").toString() == "running", 30000);
        QVERIFY(disco.llenar());
        const QByteArray antes = leer(json);
        QVERIFY(escribir(menu + "/load.request", "0\n"));
        QVERIFY(proceso.waitForFinished(60000));
        QCOMPARE(proceso.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proceso.exitCode(), SessionDiagnostics::kExitNotRecorded);
        QCOMPARE(leer(json), antes);
        QCOMPARE(SessionDiagnostics::readJson(json).value("state").toString(), QStringLiteral("running"));

        // What the launcher makes of that end.
        Lanzador lanzador;
        QSignalSpy terminado(&lanzador, &Lanzador::juegoTerminado);
        QSignalSpy error(&lanzador, &Lanzador::error);
        lanzador.terminado(proceso.exitCode(), proceso.exitStatus());
        QCOMPARE(terminado.count(), 1);
        QCOMPARE(terminado.at(0).at(1).toBool(), true); // a failure, not a normal end
        QCOMPARE(error.count(), 1);
        QCOMPARE(error.at(0).at(0).toString(), QStringLiteral("sesionNoGuardada"));
    }
};

QTEST_GUILESS_MAIN(TestDiscoLleno)
#include "tst_disco_lleno.moc"
