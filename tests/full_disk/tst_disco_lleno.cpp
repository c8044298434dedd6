// Every writer a player depends on, on a disk that fails it: the durable writer itself, a
// restore, a save copy, a session persist, an export and the runner's boot snapshot each leave what they would have changed
// exactly as it was and report the failure, whether the disk is full or its sync fails (EIO);
// kal-session whose disk fills during the play keeps the previous session.json and exits with
// the "not recorded" code, which the launcher reports. The program runs in a user and mount
// namespace of its own, so its small disks need no root.
#include "card_image.h"
#include "disco_pequeno.h"
#include "esperar.h"
#include "informe_previo.h"
#include "lanzador.h"
#include "runner_environment.h"
#include "session_diagnostics.h"
#include "sincronizacion_fallida.h"
#include "platform/files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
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

// A file's content as its size and SHA-256, short enough for a failure's message.
QByteArray huella(const QString &ruta)
{
    const QByteArray bytes = leer(ruta);
    return QByteArray::number(bytes.size()) + " bytes, sha256 "
        + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// What a writer may change at `ruta`: the file's content, or that of every file below the folder
// by its relative name (a new copy folder, a fingerprint list, a partial archive all show).
QMap<QString, QByteArray> contenido(const QString &ruta)
{
    if (!QFileInfo(ruta).isDir())
        return {{QString(), huella(ruta)}};
    QMap<QString, QByteArray> archivos;
    QDirIterator it(ruta, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString nombre = it.next();
        archivos.insert(QDir(ruta).relativeFilePath(nombre), it.fileInfo().isDir() ? QByteArray("folder") : huella(nombre));
    }
    return archivos;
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

public:
    static void initMain() { DiscoPequeno::espacioPropio(); }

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
        QTest::addColumn<bool>("sincronizacion"); // the sync fails, else the disk is full
        QTest::newRow("restore over the card") << "restore" << false;
        QTest::newRow("save copy") << "copia" << false;
        QTest::newRow("session persist") << "sesion" << false;
        QTest::newRow("report export") << "exportar" << false;
        QTest::newRow("runner boot snapshot") << "arranque" << false;
        QTest::newRow("durable write, sync fails") << "duradero" << true;
        QTest::newRow("save copy, sync fails") << "copia" << true;
        QTest::newRow("report export, sync fails") << "exportar" << true;
    }

    // What a writer replaces lies on the failing disk, everything it only reads on another. A
    // sync fails on any disk: without the small disk those rows use a temporary folder.
    void escritores()
    {
        QFETCH(QString, escritor);
        QFETCH(bool, sincronizacion);
        DiscoPequeno disco(20 * 1024 * 1024);
        if (!sincronizacion)
            REQUIERE_DISCO(disco);
        QTemporaryDir fuera;
        QTemporaryDir local;
        const QString raiz = disco.montado() ? disco.ruta() : local.path();
        auto ruta = [raiz](const QString &relativa) { return raiz + QLatin1Char('/') + relativa; };
        Lanzador lanzador;

        QString vigilado;      // the file, or the folder, that must stay byte for byte
        std::function<bool()> escribirAhora;
        const QString carpetaSinRestos = raiz;

        if (escritor == "restore") {
            // The current card on the full disk; the copy to restore and the backup elsewhere.
            const QString elf = ruta("game/SCUS_904.21");
            QVERIFY(escribir(elf, "elf"));
            vigilado = ruta("game/Mcd001.ps2");
            QVERIFY(escribir(vigilado, tarjeta('a')));
            const QString copias = fuera.filePath("saves");
            QVERIFY(escribir(copias + "/20240101-000000/Mcd001.ps2", tarjeta('b')));
            escribirAhora = [&lanzador, copias, elf] {
                return lanzador.restaurarPartida(copias, "20240101-000000", elf);
            };
        } else if (escritor == "copia") {
            // An earlier copy of another card, made as the launcher makes one, and the new save:
            // the saves folder (the copies, their fingerprints) is what the save may change.
            const QString elf = fuera.filePath("game/SCUS_904.21");
            QVERIFY(escribir(elf, "elf"));
            QVERIFY(escribir(fuera.filePath("game/Mcd001.ps2"), tarjeta('d')));
            const QString copias = ruta("saves");
            QVERIFY(!lanzador.guardarPartida(copias, elf, "old").isEmpty());
            QVERIFY(escribir(fuera.filePath("game/Mcd001.ps2"), tarjeta('c')));
            vigilado = copias;
            escribirAhora = [&lanzador, copias, elf] { return !lanzador.guardarPartida(copias, elf, "new").isEmpty(); };
        } else if (escritor == "sesion" || escritor == "exportar") {
            const QString sesion = SessionDiagnostics::create(ruta("registros"), {});
            QVERIFY(!sesion.isEmpty());
            const QString json = sesion + "/session.json";
            QJsonObject datos = SessionDiagnostics::readJson(json);
            datos.insert("state", "completed");
            datos.insert("exit_code", 0);
            QVERIFY(SessionDiagnostics::saveJson(json, datos));
            if (escritor == "sesion") {
                vigilado = json;
                datos.insert("note", QString(2000, 'x'));
                escribirAhora = [json, datos] { return SessionDiagnostics::saveJson(json, datos); };
            } else {
                // The archive goes beside the session: nothing may appear there, nor change.
                vigilado = ruta("registros");
                escribirAhora = [sesion] {
                    QString error;
                    const QString archivo = SessionDiagnostics::exportZip(sesion, &error);
                    return !archivo.isEmpty() || error.isEmpty();
                };
            }
        } else if (escritor == "arranque") {
            const QString runner = ruta("build/ps2EntryRunner");
            vigilado = ruta("build/kal-native.boot");
            QVERIFY(escribir(vigilado, "KAL_OLD=1\n"));
            escribirAhora = [runner] {
                QProcessEnvironment entorno;
                entorno.insert("KAL_NEW", QString(3000, 'v'));
                return RunnerEnvironment::writeBootSnapshot(runner, "/game/SCUS_904.21", entorno);
            };
        } else if (escritor == "duradero") {
            // The writer itself, which must also say why it failed.
            vigilado = ruta("player/state.json");
            QVERIFY(escribir(vigilado, R"({"old":true})"));
            escribirAhora = [vigilado] {
                QString error;
                return platform::writeFileDurably(vigilado, QByteArray(3000, 'n'), &error) || error.isEmpty();
            };
        }

        const QMap<QString, QByteArray> antes = contenido(vigilado);
        if (sincronizacion)
            fallarSincronizacion(EIO);
        else
            QVERIFY(disco.llenar());
        const bool hecho = escribirAhora();
        fallarSincronizacion(0);
        QVERIFY2(!hecho, "a failed write was reported as done");
        QCOMPARE(contenido(vigilado), antes);
        // A cancelled save file leaves no temporary behind.
        disco.vaciar();
        QCOMPARE(buscar(carpetaSinRestos, ".relleno"), QStringList());
        const QStringList restos = buscar(carpetaSinRestos, QStringLiteral("."));
        for (const QString &resto : restos)
            QVERIFY2(!resto.contains(QRegularExpression("\\.[A-Za-z0-9]{6}$")),
                     qPrintable("leftover temporary " + resto));
        // With room again, or a sync that works, the same write succeeds.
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
