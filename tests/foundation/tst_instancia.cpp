// One launcher window per data folder, with real kal-launcher processes on a private X server.
// Launcher A runs in window mode, covered by the window of a launcher on another data folder
// (which is not turned away); a second window-mode launcher on A's data folder brings A's
// window to the front and exits; the command-line and capture modes run beside A as before;
// and a killed A leaves nothing behind that would turn the next launcher away.
#include "checkout.h"
#include "private_display.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cctype>
#include <memory>

namespace {

QTemporaryDir *hogar = nullptr;
QProcess *servidorX = nullptr;
constexpr int kEspera = 120000; // a window under the software renderer on a busy machine

// xdotool's standard output, trimmed; empty when it failed.
QByteArray xdotool(const QStringList &args)
{
    QProcess proceso;
    proceso.start(QStringLiteral("xdotool"), args);
    if (!proceso.waitForFinished(15000) || proceso.exitCode() != 0)
        return {};
    return proceso.readAllStandardOutput().trimmed();
}

// The shown X window of a process (Qt marks its windows with the process id), or empty.
QByteArray ventanaDe(qint64 pid)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(pid)})
        .split('\n')
        .value(0);
}

// The top-level windows from the front to the back. There is no window manager here, so the
// launchers' windows are the root window's own children.
QList<QByteArray> apilamiento()
{
    QProcess proceso;
    proceso.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children"), QStringLiteral("-int")});
    proceso.waitForFinished(15000);
    QList<QByteArray> ventanas;
    for (const QByteArray &linea : proceso.readAllStandardOutput().split('\n')) {
        const QByteArray limpia = linea.trimmed();
        if (linea.startsWith("     ") && !limpia.isEmpty() && std::isdigit(uchar(limpia.at(0))))
            ventanas.append(limpia.left(limpia.indexOf(' ')));
    }
    return ventanas;
}

// Whether window `a` lies in front of window `b`.
bool delante(const QByteArray &a, const QByteArray &b)
{
    const QList<QByteArray> orden = apilamiento();
    return orden.contains(a) && orden.contains(b) && orden.indexOf(a) < orden.indexOf(b);
}

} // namespace

class TstInstancia : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestCheckout> checkout;
    QString programa;
    QTemporaryDir otraCasa;
    QProcess primero; // launcher A
    QProcess vecino;  // a launcher on another data folder, whose window covers A's
    QByteArray ventanaA;
    QByteArray ventanaVecino;

public:
    static void initMain()
    {
        const PrivateDisplay pantalla = startPrivateDisplay();
        hogar = pantalla.home;
        servidorX = pantalla.xServer;
    }

private:
    QProcessEnvironment entorno(bool otraCarpeta = false) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const char *v : {"VELKARN_CAPTURA", "VELKARN_CAPTURA_PESTANA", "VELKARN_CAPTURA_IDIOMA", "VELKARN_CAPTURA_ALTO"})
            e.remove(QString::fromLatin1(v));
        if (otraCarpeta)
            e.insert(QStringLiteral("XDG_DATA_HOME"), otraCasa.filePath(QStringLiteral("datos")));
        return e;
    }

    // Starts a window-mode launcher and gives its window, or empty.
    QByteArray arrancar(QProcess &proceso, bool otraCarpeta)
    {
        proceso.setProcessEnvironment(entorno(otraCarpeta));
        proceso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proceso.start(programa, {});
        QByteArray ventana;
        const bool mostrada = proceso.waitForStarted(kEspera)
            && QTest::qWaitFor([&] { return !(ventana = ventanaDe(proceso.processId())).isEmpty(); }, kEspera);
        return mostrada ? ventana : QByteArray();
    }

    static void parar(QProcess &proceso)
    {
        if (proceso.state() == QProcess::NotRunning)
            return;
        proceso.terminate();
        if (!proceso.waitForFinished(15000)) {
            proceso.kill();
            proceso.waitForFinished();
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty());
        checkout = std::make_unique<TestCheckout>();
        checkout->addGameToml();
        programa = checkout->path("launcher/kal-launcher");
        QVERIFY(QDir().mkpath(checkout->path("launcher")));
        QVERIFY(QFile::copy(QStringLiteral(KAL_LAUNCHER_PATH), programa));
        QVERIFY(QFile::setPermissions(programa, QFile::permissions(programa) | QFile::ExeOwner));
        ventanaA = arrancar(primero, false);
        QVERIFY(!ventanaA.isEmpty());
        // A launcher of another data folder is not turned away: it opens a window of its own.
        ventanaVecino = arrancar(vecino, true);
        QVERIFY(!ventanaVecino.isEmpty());
        QCOMPARE(vecino.state(), QProcess::Running);
    }

    void cleanupTestCase()
    {
        parar(vecino);
        parar(primero);
        if (servidorX) {
            servidorX->terminate();
            servidorX->waitForFinished(5000);
        }
    }

    void segundoLanzador_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("modo"); // "ventana", "inventario", "captura"
        QTest::newRow("window mode: brings the first window to the front") << QStringList{} << "ventana";
        QTest::newRow("--jugar: brings the first window to the front") << QStringList{"--jugar"} << "ventana";
        QTest::newRow("--inspect-installation as before") << QStringList{"--inspect-installation"} << "inventario";
        QTest::newRow("capture mode as before") << QStringList{} << "captura";
    }

    // A second launcher on A's data folder, started while the neighbour's window covers A's.
    void segundoLanzador()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, modo);
        QCOMPARE(primero.state(), QProcess::Running);
        xdotool({QStringLiteral("windowraise"), QString::fromLatin1(ventanaVecino)}); // checked by its effect
        QVERIFY(QTest::qWaitFor([&] { return delante(ventanaVecino, ventanaA); }, 15000));

        QTemporaryDir salida;
        QProcessEnvironment e = entorno();
        if (modo == QLatin1String("captura"))
            e.insert(QStringLiteral("VELKARN_CAPTURA"), salida.filePath(QStringLiteral("ventana.png")));
        QProcess segundo;
        segundo.setProcessEnvironment(e);
        segundo.setProcessChannelMode(QProcess::SeparateChannels);
        segundo.start(programa, argumentos);
        QVERIFY(segundo.waitForFinished(kEspera));
        QCOMPARE(segundo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(segundo.exitCode(), 0);
        const QByteArray json = segundo.readAllStandardOutput();
        if (modo == QLatin1String("inventario"))
            QVERIFY(QJsonDocument::fromJson(json).isArray());
        else
            QCOMPARE(json, QByteArray());
        if (modo == QLatin1String("captura"))
            QVERIFY(!QImage(salida.filePath(QStringLiteral("ventana.png"))).isNull());

        if (modo == QLatin1String("ventana"))
            QVERIFY(QTest::qWaitFor([&] { return delante(ventanaA, ventanaVecino); }, 15000));
        else
            QVERIFY(delante(ventanaVecino, ventanaA));
        QCOMPARE(primero.state(), QProcess::Running);
        QCOMPARE(ventanaDe(primero.processId()), ventanaA);
    }

    // A first launcher that dies without closing leaves no name behind: the next one runs and
    // answers the launcher after it in turn.
    void primeroMuerto()
    {
        QCOMPARE(primero.state(), QProcess::Running);
        primero.kill();
        QVERIFY(primero.waitForFinished(15000));
        ventanaA = arrancar(primero, false);
        QVERIFY(!ventanaA.isEmpty());
        QCOMPARE(primero.state(), QProcess::Running);

        xdotool({QStringLiteral("windowraise"), QString::fromLatin1(ventanaVecino)}); // checked by its effect
        QVERIFY(QTest::qWaitFor([&] { return delante(ventanaVecino, ventanaA); }, 15000));
        QProcess segundo;
        segundo.setProcessEnvironment(entorno());
        segundo.start(programa, {});
        QVERIFY(segundo.waitForFinished(kEspera));
        QCOMPARE(segundo.exitCode(), 0);
        QVERIFY(QTest::qWaitFor([&] { return delante(ventanaA, ventanaVecino); }, 15000));
    }
};

QTEST_GUILESS_MAIN(TstInstancia)
#include "tst_instancia.moc"
