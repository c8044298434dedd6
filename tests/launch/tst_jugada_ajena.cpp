// A play that another launcher started and left running when it closed. Launcher A is this
// program run again in the role "lanzadorA": it starts a play through kal-session and the
// stand-in runner, and exits while the game goes on. Launcher B (a Lanzador of this process)
// sees the play, refuses what must not overlap it (a second game, a copy of the card, a
// restore), hands the slot and the marks to that play, stops it, follows it to its end, and
// then does everything again as usual. B refuses from the locks as they are when asked, even
// when it was open before A started (its own idea of the play is out of date then), and even
// when A has another data folder (the card's own lock).
#include "esperar.h"
#include "card_image.h"
#include "lanzador.h"
#include "session_diagnostics.h"
#include "variante.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>

namespace {

QTemporaryDir *hogar = nullptr;
constexpr int kEspera = 30000;
const char *const kRolA = "KAL_PRUEBA_LANZADOR_A";

QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool esperarA(const std::function<bool()> &condicion, int ms = kEspera)
{
    QElapsedTimer reloj;
    reloj.start();
    while (!condicion()) {
        if (reloj.elapsed() > ms)
            return false;
        QTest::qWait(50);
    }
    return true;
}

int sesiones(const QString &registros)
{
    return int(QDir(registros + "/sessions").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

int copias(const QString &carpeta)
{
    return int(QDir(carpeta).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

enum class Accion { Jugar, GuardarCopia, UsarCopia, CargarRanura, Marcar };

} // namespace

Q_DECLARE_METATYPE(Accion)

class TestJugadaAjena : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    QString runner;
    QString elf;
    QString tarjeta;
    QString guardadas;
    QString copia; // a copy of the card that differs from the current card

public:
    static void initMain()
    {
        // Launcher A shares launcher B's home (it inherits B's environment).
        if (qEnvironmentVariableIsSet(kRolA))
            return;
        hogar = new QTemporaryDir;
        qputenv("HOME", hogar->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (hogar->path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (hogar->path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (hogar->path() + "/cache").toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("KAL_MC0");
    }

private:
    static QString registros(const Lanzador &l) { return l.carpetaDatos() + "/registros"; }

    // Launcher A: starts a play with this script and closes once the game runs; its data folder
    // is under `datos` when given (XDG_DATA_HOME), else B's.
    void jugarEnOtroLanzador(const QByteArray &guion, const QString &datos = QString())
    {
        QProcess a;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        if (!datos.isEmpty())
            entorno.insert("XDG_DATA_HOME", datos);
        entorno.insert(kRolA, QString::fromUtf8(QJsonDocument(QJsonObject{{"ejecutable", runner}, {"elf", elf}})
                                                    .toJson(QJsonDocument::Compact)));
        entorno.insert("FAKE_RUNNER_COMMANDS", QString::fromUtf8(guion));
        a.setProcessEnvironment(entorno);
        a.setProcessChannelMode(QProcess::MergedChannels);
        a.start(QCoreApplication::applicationFilePath(), {"lanzadorA"});
        QVERIFY(a.waitForFinished(kEspera));
        const QByteArray salida = a.readAll();
        QVERIFY2(a.exitCode() == 0 && salida.contains("PASS   : TestJugadaAjenaA::lanzadorA()"), salida.constData());
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("kal-native-pc"));
        QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
        if (qEnvironmentVariableIsSet(kRolA))
            return;
        runner = tmp.filePath("build/ve2rRuntime/ps2EntryRunner");
        QVERIFY(QDir().mkpath(QFileInfo(runner).path()));
        QVERIFY(QFile::copy(QStringLiteral(KAL_BIN_DIR "/kal-fake-runner"), runner));
        elf = tmp.filePath("game/SCUS_904.21");
        QVERIFY(QDir().mkpath(tmp.filePath("game/.kal-save-slots")));
        QFile ejecutable(elf);
        QVERIFY(ejecutable.open(QIODevice::WriteOnly));
        ejecutable.write(QByteArray("\x7F" "ELF", 4) + QByteArray(64, 'x'));
        ejecutable.close();
        QFile directorio(tmp.filePath("game/.kal-save-slots/directory"));
        QVERIFY(directorio.open(QIODevice::WriteOnly));
        directorio.write("BASLUS-21000KAL\n");
        directorio.close();
    }

    // Each case starts from a card with two saves and one copy of the card that differs from it.
    void init()
    {
        if (qEnvironmentVariableIsSet(kRolA))
            return;
        tarjeta = tmp.filePath("game/Mcd001.ps2");
        CardImage imagen;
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
        imagen.addGame("BASLUS-21000KAL", {s0, s2});
        QVERIFY(imagen.save(tarjeta.toStdString(), true));
        guardadas = tmp.filePath("saves-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        QDir(guardadas).removeRecursively();
        Lanzador previo;
        QVERIFY(!previo.jugando());
        QCOMPARE(previo.partidasIndividuales(elf).size(), 2);
        copia = previo.guardarPartida(guardadas, elf, "before the play");
        QVERIFY(!copia.isEmpty());
        QFile f(tarjeta);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(100);
        f.write("changed since the copy");
    }

    // A case that failed half-way can leave A's play running (every play of A is on this card):
    // it is ended here, so that the next case starts without one.
    void cleanup()
    {
        if (qEnvironmentVariableIsSet(kRolA))
            return;
        const qint64 sesion = SessionDiagnostics::cardInPlay(tarjeta).value_or(QJsonObject()).value("pid").toInteger();
        if (sesion > 0)
            ::kill(pid_t(sesion), SIGTERM);
        QVERIFY(esperarA([&] { return !SessionDiagnostics::cardInPlay(tarjeta); }));
    }

    void otroLanzadorJuega_data()
    {
        QTest::addColumn<Accion>("accion");
        QTest::addColumn<bool>("abiertoAntes"); // B was open before A started its play
        QTest::newRow("play") << Accion::Jugar << false;
        QTest::newRow("save a copy") << Accion::GuardarCopia << false;
        QTest::newRow("use a copy") << Accion::UsarCopia << false;
        QTest::newRow("load a slot") << Accion::CargarRanura << false;
        QTest::newRow("mark") << Accion::Marcar << false;
        QTest::newRow("play, open before") << Accion::Jugar << true;
        QTest::newRow("save a copy, open before") << Accion::GuardarCopia << true;
        QTest::newRow("use a copy, open before") << Accion::UsarCopia << true;
    }

    // During the other launcher's play the action is refused (or goes to that play), nothing
    // of the card, the copies or that play's folders is touched; after its end, as usual.
    void otroLanzadorJuega()
    {
        QFETCH(Accion, accion);
        QFETCH(bool, abiertoAntes);
        std::unique_ptr<Lanzador> lanzadorB;
        if (abiertoAntes) {
            lanzadorB = std::make_unique<Lanzador>();
            QVERIFY(!lanzadorB->jugando());
        }
        jugarEnOtroLanzador("print waiting\nforever");
        if (QTest::currentTestFailed())
            return;

        if (!lanzadorB)
            lanzadorB = std::make_unique<Lanzador>();
        Lanzador &b = *lanzadorB;
        QSignalSpy cambiado(&b, &Lanzador::jugandoCambiado);
        QSignalSpy terminado(&b, &Lanzador::juegoTerminado);
        QSignalSpy errores(&b, &Lanzador::error);
        // Opened before the play, B has not looked again: the action must look for itself.
        QCOMPARE(b.jugando(), !abiertoAntes);
        const QJsonObject jugada = SessionDiagnostics::runningPlay(registros(b)).value_or(QJsonObject());
        const QString sesionA = jugada.value("session").toString();
        const QString menuA = jugada.value("menu").toString();
        QVERIFY(QFileInfo(sesionA).isDir());
        QVERIFY(QFileInfo(menuA).isDir());
        const QByteArray tarjetaAntes = leer(tarjeta);
        const int sesionesAntes = sesiones(registros(b));

        switch (accion) {
        case Accion::Jugar:
            QVERIFY(!b.iniciar({{"ejecutable", runner}, {"elf", elf}}, {}));
            QCOMPARE(sesiones(registros(b)), sesionesAntes);
            QVERIFY(QFileInfo(menuA).isDir()); // no clean-up ran
            QCOMPARE(errores.size(), 0);
            break;
        case Accion::GuardarCopia:
            QCOMPARE(b.guardarPartida(guardadas, elf, "mid-play"), QString());
            QCOMPARE(copias(guardadas), 1);
            break;
        case Accion::UsarCopia:
            QVERIFY(!b.restaurarPartida(guardadas, copia, elf));
            QCOMPARE(copias(guardadas), 1); // no backup either
            break;
        case Accion::CargarRanura:
            QVERIFY(b.seleccionarPartida(elf, 2));
            QCOMPARE(leer(menuA + "/load.request"), QByteArray("2\n"));
            QVERIFY(!b.seleccionarPartida(elf, 0)); // one request until the game takes it
            break;
        case Accion::Marcar:
            QVERIFY(b.markDiagnostic("the other launcher's play"));
            QVERIFY(esperarA([&] { return leer(sesionA + "/events.jsonl").contains("the other launcher's play"); }));
            break;
        }
        QCOMPARE(leer(tarjeta), tarjetaAntes);
        QVERIFY(b.jugando());
        QCOMPARE(b.rutaRegistro(), sesionA + "/runtime.log");

        // Close game: the stop goes to that play, whose end this launcher sees by itself.
        b.detener();
        QVERIFY(esperarA([&] { return !b.jugando(); }));
        QCOMPARE(cambiado.size(), abiertoAntes ? 2 : 1); // seen by the action, then ended
        QCOMPARE(terminado.size(), 0); // not a play of this launcher
        QVERIFY(!SessionDiagnostics::runningPlay(registros(b)));
        const QJsonObject fin = SessionDiagnostics::sessionMetadata(sesionA);
        QCOMPARE(fin.value("stop_requested").toBool(), true);
        QVERIFY(SessionDiagnostics::finalState(fin.value("state").toString()));
        QCOMPARE(b.rutaRegistro(), sesionA + "/runtime.log");

        switch (accion) {
        case Accion::Jugar: {
            qputenv("FAKE_RUNNER_COMMANDS", "print mine\nexit 0");
            QVERIFY(b.iniciar({{"ejecutable", runner}, {"elf", elf}}, {}));
            qunsetenv("FAKE_RUNNER_COMMANDS");
            QVERIFY(terminado.wait(kEspera));
            QCOMPARE(terminado.at(0).at(1).toBool(), false);
            QVERIFY(leer(b.rutaRegistro()).contains("mine"));
            QVERIFY(!QFileInfo::exists(menuA)); // empty, and no play uses it any more
            break;
        }
        case Accion::GuardarCopia:
            QVERIFY(!b.guardarPartida(guardadas, elf, "after the play").isEmpty());
            QCOMPARE(copias(guardadas), 2);
            break;
        case Accion::UsarCopia:
            QVERIFY(b.restaurarPartida(guardadas, copia, elf));
            QCOMPARE(leer(tarjeta), leer(guardadas + "/" + copia + "/Mcd001.ps2"));
            QCOMPARE(copias(guardadas), 2); // the backup of the card it replaced
            break;
        case Accion::CargarRanura:
            QFile::remove(menuA + "/load.request");
            QVERIFY(b.seleccionarPartida(elf, 0)); // pending for the next start
            QVERIFY(!QFileInfo::exists(menuA + "/load.request"));
            break;
        case Accion::Marcar:
            QVERIFY(!b.markDiagnostic("too late"));
            break;
        }
    }

    void otraCarpetaDeDatos_data()
    {
        QTest::addColumn<Accion>("accion");
        QTest::newRow("play") << Accion::Jugar;
        QTest::newRow("save a copy") << Accion::GuardarCopia;
        QTest::newRow("use a copy") << Accion::UsarCopia;
    }

    // Launcher A has another data folder (another XDG_DATA_HOME) and the same game: B does not
    // follow that play, but the card's lock refuses a second game on the card, a copy of it
    // and a restore onto it. Asked to end (SIGTERM), A's kal-session ends the game and records
    // the end; then B does the action as usual.
    void otraCarpetaDeDatos()
    {
        QFETCH(Accion, accion);
        QTemporaryDir otrosDatos;
        Lanzador b;
        jugarEnOtroLanzador("print waiting\nforever", otrosDatos.path());
        if (QTest::currentTestFailed())
            return;
        QSignalSpy errores(&b, &Lanzador::error);
        const QJsonObject jugada = SessionDiagnostics::cardInPlay(tarjeta).value_or(QJsonObject());
        const QString sesionA = jugada.value("session").toString();
        QVERIFY2(sesionA.startsWith(otrosDatos.path() + "/"), qPrintable(sesionA));
        QVERIFY(!SessionDiagnostics::runningPlay(registros(b)));
        const QByteArray tarjetaAntes = leer(tarjeta);
        const int sesionesAntes = sesiones(registros(b));

        switch (accion) {
        case Accion::Jugar:
            QVERIFY(!b.iniciar({{"ejecutable", runner}, {"elf", elf}}, {}));
            QCOMPARE(sesiones(registros(b)), sesionesAntes);
            QCOMPARE(errores.size(), 1);
            QCOMPARE(errores.at(0).at(0).toString(), QStringLiteral("errorArranque"));
            break;
        case Accion::GuardarCopia:
            QCOMPARE(b.guardarPartida(guardadas, elf, "mid-play"), QString());
            break;
        case Accion::UsarCopia:
            QVERIFY(!b.restaurarPartida(guardadas, copia, elf));
            break;
        default:
            QFAIL("not a case of this test");
        }
        QCOMPARE(leer(tarjeta), tarjetaAntes);
        QCOMPARE(copias(guardadas), 1);
        QVERIFY(!b.jugando());

        const qint64 sesion = jugada.value("pid").toInteger();
        QVERIFY(sesion > 0);
        ::kill(pid_t(sesion), SIGTERM);
        QVERIFY(esperarA([&] { return !SessionDiagnostics::cardInPlay(tarjeta); }));
        const QJsonObject fin = SessionDiagnostics::sessionMetadata(sesionA);
        QCOMPARE(fin.value("stop_requested").toBool(), true);
        QVERIFY(SessionDiagnostics::finalState(fin.value("state").toString()));

        switch (accion) {
        case Accion::Jugar: {
            QSignalSpy terminado(&b, &Lanzador::juegoTerminado);
            qputenv("FAKE_RUNNER_COMMANDS", "print mine\nexit 0");
            QVERIFY(b.iniciar({{"ejecutable", runner}, {"elf", elf}}, {}));
            qunsetenv("FAKE_RUNNER_COMMANDS");
            QVERIFY(terminado.wait(kEspera));
            QCOMPARE(terminado.at(0).at(1).toBool(), false);
            QVERIFY(leer(b.rutaRegistro()).contains("mine"));
            break;
        }
        case Accion::GuardarCopia:
            QVERIFY(!b.guardarPartida(guardadas, elf, "after the play").isEmpty());
            QCOMPARE(copias(guardadas), 2);
            break;
        default:
            QVERIFY(b.restaurarPartida(guardadas, copia, elf));
            QCOMPARE(leer(tarjeta), leer(guardadas + "/" + copia + "/Mcd001.ps2"));
            break;
        }
    }

    // The other launcher's play is killed: the lock goes with kal-session and its game, so this launcher sees
    // the end at once, leaves the unfinished session alone and plays again. The game's menu
    // changes made after the other launcher closed are taken in by this one while the play runs.
    void otroLanzadorMuere()
    {
        jugarEnOtroLanzador("print waiting\nsleep 1500\nmenu 3.json {\"audioVolume\": 35}\nforever");
        if (QTest::currentTestFailed())
            return;
        Lanzador b;
        QSignalSpy cambiado(&b, &Lanzador::jugandoCambiado);
        QSignalSpy menu(&b, &Lanzador::cambiosMenu);
        QVERIFY(b.jugando());
        ESPERAR(menu.size() == 1, kEspera);
        QCOMPARE(menu.at(0).at(0).toMap(), (QVariantMap{{"audioVolume", 35}}));

        const QJsonObject jugada = SessionDiagnostics::runningPlay(registros(b)).value_or(QJsonObject());
        const qint64 sesion = jugada.value("pid").toInteger();
        QVERIFY(sesion > 0);
        const qint64 juego = leer(QStringLiteral("/proc/%1/task/%1/children").arg(sesion)).trimmed().split(' ').value(0).toLongLong();
        QVERIFY(juego > 0);
        // Only kal-session is killed: its game ends with it.
        ::kill(pid_t(sesion), SIGKILL);
        QVERIFY(esperarA([&] { return !b.jugando(); }));
        QVERIFY(esperarA([&] { return ::kill(pid_t(juego), 0) != 0 || leer(QStringLiteral("/proc/%1/stat").arg(juego)).contains(") Z "); }));
        QCOMPARE(cambiado.size(), 1);
        const QString sesionA = jugada.value("session").toString();
        QCOMPARE(SessionDiagnostics::sessionMetadata(sesionA).value("state").toString(), QStringLiteral("running"));

        QSignalSpy terminado(&b, &Lanzador::juegoTerminado);
        qputenv("FAKE_RUNNER_COMMANDS", "exit 0");
        QVERIFY(b.iniciar({{"ejecutable", runner}, {"elf", elf}}, {}));
        qunsetenv("FAKE_RUNNER_COMMANDS");
        QVERIFY(terminado.wait(kEspera));
        QVERIFY(QFileInfo::exists(sesionA + "/session.json"));
    }
};

// Launcher A: this program run again by jugarEnOtroLanzador, with the role's variable set.
class TestJugadaAjenaA : public TestJugadaAjena
{
    Q_OBJECT

private slots:
    // The role of launcher A, run by jugarEnOtroLanzador in a process of its own.
    void lanzadorA()
    {
        const QJsonObject rutas = QJsonDocument::fromJson(qgetenv(kRolA)).object();
        Lanzador a;
        QVERIFY(!a.jugando());
        QVERIFY(a.iniciar({{"ejecutable", rutas.value("ejecutable").toString()},
                           {"elf", rutas.value("elf").toString()}},
                          {}));
        QVERIFY(esperarA([&] { return leer(a.rutaRegistro()).contains("waiting"); }));
        // A closes here; its play goes on.
    }
};

KAL_TEST_MAIN_CON_VARIANTE(TestJugadaAjena, TestJugadaAjenaA, kRolA)
#include "tst_jugada_ajena.moc"
