// AvisosEscritorio on a private session bus (a dbus-daemon of the test's own): the test plays
// the desktop with a small notification server that records the Notify calls and a listener
// for the taskbar's LauncherEntry signal, and checks what the launcher's window shows and
// does when a notice is clicked. Real windows on a private X server.
#include "avisos_escritorio.h"
#include "esperar.h"
#include "private_display.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QRasterWindow>
#include <QStandardPaths>
#include <QtTest>

namespace {

const QString kServicio = QStringLiteral("org.freedesktop.Notifications");
const QString kRuta = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

// The desktop's notification service, reduced to what the launcher uses.
class ServidorAvisos : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Llamada
    {
        QString aplicacion;
        uint reemplaza = 0;
        QString icono;
        QString resumen;
        QString cuerpo;
        QStringList acciones;
        QVariantMap pistas;
        int caduca = 0;
    };
    QList<Llamada> llamadas;
    uint ultimo = 40;

public slots:
    uint Notify(const QString &aplicacion, uint reemplaza, const QString &icono, const QString &resumen,
                const QString &cuerpo, const QStringList &acciones, const QVariantMap &pistas, int caduca)
    {
        llamadas.append({aplicacion, reemplaza, icono, resumen, cuerpo, acciones, pistas, caduca});
        return ++ultimo;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    void CloseNotification(uint) {}
};

// What a task manager hears: every LauncherEntry Update.
class OyenteTareas : public QObject
{
    Q_OBJECT
public:
    QList<QPair<QString, QVariantMap>> avisos;

public slots:
    void Update(const QString &aplicacion, const QVariantMap &propiedades)
    {
        avisos.append({aplicacion, propiedades});
    }
};

// Hears the test's own numbered marker signals on the launcher's connection to the bus.
class Marca : public QObject
{
    Q_OBJECT
public:
    int ultima = 0;
public slots:
    void Oida(int numero) { ultima = numero; }
};

class TstAvisosEscritorio : public QObject
{
    Q_OBJECT

    QProcess bus;
    QDBusConnection escritorio{QString()};
    ServidorAvisos servidor;
    OyenteTareas oyente;
    Marca marca;
    int marcas = 0;

    // The sign that every signal the desktop sent before has been handled by the launcher: a
    // marker sent after them on the same connection, heard on the launcher's own connection
    // (the bus keeps one sender's signals in order).
    bool entregado()
    {
        const int numero = ++marcas;
        QDBusMessage senal = QDBusMessage::createSignal(kRuta, kServicio, QStringLiteral("Marca"));
        senal << numero;
        escritorio.send(senal);
        return QTest::qWaitFor([this, numero] { return marca.ultima == numero; }, 15000);
    }

    // The marker's match rule reaches the bus on its own time: a first marker heard shows it is
    // in place.
    bool escucharMarcas()
    {
        if (!QDBusConnection::sessionBus().connect(QString(), kRuta, kServicio, QStringLiteral("Marca"), &marca,
                                                   SLOT(Oida(int))))
            return false;
        return QTest::qWaitFor([this] {
            const int numero = ++marcas;
            QDBusMessage senal = QDBusMessage::createSignal(kRuta, kServicio, QStringLiteral("Marca"));
            senal << numero;
            escritorio.send(senal);
            return QTest::qWaitFor([this, numero] { return marca.ultima == numero; }, 300);
        }, 15000);
    }

    // The desktop clicks notice `id` (its default action, or `accion`).
    void pulsar(uint id, const QString &accion = QStringLiteral("default"))
    {
        QDBusMessage senal = QDBusMessage::createSignal(kRuta, kServicio, QStringLiteral("ActionInvoked"));
        senal << id << accion;
        QVERIFY(escritorio.send(senal));
    }

public:
    static void initMain()
    {
        startPrivateDisplay();
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Kaldrith \u2014 Native PC"));
        QGuiApplication::setDesktopFileName(QStringLiteral("kal-native-pc"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable("dbus-daemon").isEmpty(),
                 "dbus-daemon is not installed (scripts/setup.sh)");
        bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        QByteArray direccion;
        if (bus.waitForStarted(5000))
            while (!direccion.contains('\n') && bus.waitForReadyRead(10000))
                direccion += bus.readAllStandardOutput();
        direccion = direccion.trimmed();
        if (direccion.isEmpty())
            QSKIP("dbus-daemon cannot run here: it printed no address");
        // The launcher's side reaches the bus as the session bus; the desktop's side has a
        // connection of its own.
        qputenv("DBUS_SESSION_BUS_ADDRESS", direccion);
        escritorio = QDBusConnection::connectToBus(QString::fromUtf8(direccion), QStringLiteral("escritorio"));
        QVERIFY(escritorio.isConnected());
        QVERIFY(escritorio.registerObject(kRuta, &servidor, QDBusConnection::ExportAllSlots));
        QVERIFY(escritorio.registerService(kServicio));
        QVERIFY(escritorio.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                   QStringLiteral("Update"), &oyente, SLOT(Update(QString,QVariantMap))));
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY2(escucharMarcas(), "the test's marker signal never reached the session bus connection");
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("escritorio"));
        bus.terminate();
        bus.waitForFinished(5000);
    }

    void init()
    {
        servidor.llamadas.clear();
        oyente.avisos.clear();
    }

    // The run's progress reaches the launcher's taskbar entry, and its end takes it away.
    void progresoEnLaBarraDeTareas()
    {
        AvisosEscritorio avisos(QStringLiteral("/tmp/icono.png"));
        avisos.progreso(0.25);
        avisos.progreso(1.7);   // out of range: a full bar
        ESPERAR_IGUAL(oyente.avisos.size(), 2, 15000);
        for (const auto &aviso : oyente.avisos)
            QCOMPARE(aviso.first, QStringLiteral("application://kal-native-pc.desktop"));
        QCOMPARE(oyente.avisos[0].second.value("progress").toDouble(), 0.25);
        QCOMPARE(oyente.avisos[0].second.value("progress-visible").toBool(), true);
        QCOMPARE(oyente.avisos[1].second.value("progress").toDouble(), 1.0);

        avisos.terminado(QStringLiteral("Ready! Click PLAY"), QStringLiteral("The game is built."));
        ESPERAR_IGUAL(oyente.avisos.size(), 3, 15000);
        QCOMPARE(oyente.avisos[2].second.value("progress-visible").toBool(), false);
        // With no window to ask, the end is always worth a notice.
        ESPERAR_IGUAL(servidor.llamadas.size(), 1, 15000);
        QCOMPARE(servidor.llamadas.first().resumen, QStringLiteral("Ready! Click PLAY"));
    }

    // The end of a run while the window is not the active one: a notice with the icon and
    // the texts; a click on it brings the window back and gives it the focus.
    void finSegunLaVentana_data()
    {
        QTest::addColumn<QString>("ventana");   // the launcher's window when the run ends
        QTest::addColumn<bool>("aviso");
        QTest::newRow("active: no notice") << "active" << false;
        QTest::newRow("behind another program's window") << "behind" << true;
        QTest::newRow("hidden from the screen") << "hidden" << true;
    }

    void finSegunLaVentana()
    {
        QFETCH(QString, ventana);
        QFETCH(bool, aviso);

        QRasterWindow lanzador;
        lanzador.setGeometry(100, 100, 400, 300);
        QRasterWindow otra;
        otra.setGeometry(300, 200, 400, 300);
        lanzador.show();
        lanzador.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&lanzador));
        if (ventana == "behind") {
            otra.show();
            otra.requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(&otra));
        } else if (ventana == "hidden") {
            lanzador.hide();
        }
        ESPERAR(lanzador.isActive() == (ventana == "active"), 15000);

        AvisosEscritorio avisos(QStringLiteral("/datos/icono.png"));
        avisos.setVentana(&lanzador);
        avisos.progreso(0.5);
        avisos.terminado(QStringLiteral("Failed (code 3): see the log"), QStringLiteral("Something went wrong."));
        // The taskbar hears the progress and its end in either case.
        ESPERAR_IGUAL(oyente.avisos.size(), 2, 15000);
        QCOMPARE(oyente.avisos[1].second.value("progress-visible").toBool(), false);
        if (!aviso) {
            // Both signals came after the notice would have: the server has had its chance.
            QCOMPARE(servidor.llamadas.size(), 0);
            return;
        }

        ESPERAR_IGUAL(servidor.llamadas.size(), 1, 15000);
        const ServidorAvisos::Llamada llamada = servidor.llamadas.first();
        QCOMPARE(llamada.aplicacion, QStringLiteral("Kaldrith \u2014 Native PC"));
        QCOMPARE(llamada.icono, QStringLiteral("/datos/icono.png"));
        QCOMPARE(llamada.resumen, QStringLiteral("Failed (code 3): see the log"));
        QCOMPARE(llamada.cuerpo, QStringLiteral("Something went wrong."));
        QVERIFY(llamada.acciones.size() == 2 && llamada.acciones.first() == "default");
        QCOMPARE(llamada.pistas.value("desktop-entry").toString(), QStringLiteral("kal-native-pc"));
        QCOMPARE(llamada.reemplaza, 0u);

        // Another program's notice clicked, then another action of ours: the window stays
        // where it is. Then the click on the launcher's own notice.
        pulsar(servidor.ultimo + 7);
        pulsar(servidor.ultimo, QStringLiteral("otra"));
        QVERIFY(entregado());
        QVERIFY(!lanzador.isActive());
        QCOMPARE(lanzador.isVisible(), ventana == "behind");
        pulsar(servidor.ultimo);
        ESPERAR(lanzador.isVisible() && lanzador.isActive(), 15000);

        // A second run's notice replaces the first one.
        if (ventana == "behind") {
            otra.requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(&otra));
        } else {
            lanzador.hide();
        }
        ESPERAR(!lanzador.isActive(), 15000);
        avisos.terminado(QStringLiteral("Ready! Click PLAY"), QStringLiteral("The game is built."));
        ESPERAR_IGUAL(servidor.llamadas.size(), 2, 15000);
        QCOMPARE(servidor.llamadas[1].reemplaza, servidor.ultimo - 1);
    }
};

QTEST_MAIN(TstAvisosEscritorio)
#include "tst_avisos_escritorio.moc"
