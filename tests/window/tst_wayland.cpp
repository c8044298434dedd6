// kal-launcher as a native Wayland client: a weston compositor (X11 back-end, nested in a
// private Xvfb) and the launcher on Qt's wayland platform with no X display of its own. The
// launcher must reach its first frame there, and a click that reaches it through the
// compositor must change the page.
//
// weston's kiosk shell shows the window full-size at the output's top-left corner, so the
// pointer's place on the X screen is the place in the launcher's window.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <limits>

namespace {

constexpr int kAncho = 1280;
constexpr int kAlto = 800;

// The sidebar's "Graphics" entry (third of the list) and the band where a page shows its title.
const QPoint kEntradaGraficos(60, 208);
const QRect kBandaTitulo(260, 25, 540, 55);

QImage capturar(const QString &display)
{
    QProcess import;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("DISPLAY", display);
    import.setProcessEnvironment(e);
    import.start("import", {"-window", "root", "png:-"});
    if (!import.waitForFinished(20000))
        return {};
    return QImage::fromData(import.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

int pixelesDistintos(const QImage &a, const QImage &b, const QRect &zona)
{
    int distintos = 0;
    for (int y = zona.top(); y <= zona.bottom(); ++y)
        for (int x = zona.left(); x <= zona.right(); ++x)
            distintos += a.pixel(x, y) != b.pixel(x, y);
    return distintos;
}

int colores(const QImage &imagen)
{
    QSet<QRgb> vistos;
    for (int y = 0; y < imagen.height(); y += 8)
        for (int x = 0; x < imagen.width(); x += 8)
            vistos.insert(imagen.pixel(x, y));
    return vistos.size();
}

void parar(QProcess &proceso)
{
    if (proceso.state() == QProcess::NotRunning)
        return;
    proceso.terminate();
    if (!proceso.waitForFinished(5000)) {
        proceso.kill();
        proceso.waitForFinished();
    }
}

} // namespace

class TstWayland : public QObject
{
    Q_OBJECT

    QTemporaryDir casa;
    QProcess xServer;
    QProcess weston;
    QString display;
    QString runtime;
    QString socket;

    QProcessEnvironment entornoLanzador() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", casa.path());
        e.insert("XDG_DATA_HOME", casa.path() + "/datos");
        e.insert("XDG_CONFIG_HOME", casa.path() + "/config");
        e.insert("XDG_RUNTIME_DIR", runtime);
        e.insert("WAYLAND_DISPLAY", socket);
        e.insert("QT_QPA_PLATFORM", "wayland");
        e.remove("DISPLAY");   // no way back to X
        for (const char *variable : {"VELKARN_CAPTURA", "VELKARN_CAPTURA_PESTANA", "VELKARN_CAPTURA_IDIOMA",
                                     "VELKARN_CAPTURA_ALTO", "VELKARN_MEDIR_ARRANQUE"})
            e.remove(variable);
        return e;
    }

private slots:
    void initTestCase()
    {
        // scripts/setup.sh installs weston: missing, it fails; installed but unable to start
        // here (no X11 back-end, a broken install), the test is skipped and says why.
        QVERIFY2(!QStandardPaths::findExecutable("weston").isEmpty(), "weston is not installed (scripts/setup.sh)");

        // -noreset: weston is the server's one client; one connecting as another leaves would fail.
        xServer.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"});
        QByteArray numero;
        if (xServer.waitForStarted(5000))
            while (!numero.contains('\n') && xServer.waitForReadyRead(10000))
                numero += xServer.readAllStandardOutput();
        QVERIFY2(!numero.trimmed().isEmpty(), "Xvfb could not be started");
        display = ":" + QString::fromLatin1(numero.trimmed());

        runtime = casa.path() + "/run";
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        socket = QStringLiteral("wayland-kal-%1").arg(QCoreApplication::applicationPid());

        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", display);
        e.insert("XDG_RUNTIME_DIR", runtime);
        e.remove("WAYLAND_DISPLAY");
        weston.setProcessEnvironment(e);
        weston.setProcessChannelMode(QProcess::MergedChannels);
        weston.start("weston", {"--backend=x11-backend.so", "--use-pixman", "--shell=kiosk-shell.so",
                                "--socket=" + socket, QStringLiteral("--width=%1").arg(kAncho),
                                QStringLiteral("--height=%1").arg(kAlto), "--idle-time=0"});
        weston.waitForStarted(10000);
        QElapsedTimer reloj;
        reloj.start();
        while (!QFileInfo::exists(runtime + "/" + socket) && weston.state() == QProcess::Running
               && reloj.elapsed() < 15000)
            weston.waitForFinished(100);
        if (weston.state() != QProcess::Running || !QFileInfo::exists(runtime + "/" + socket)) {
            const QByteArray registro = weston.readAll().right(400);
            parar(weston);
            QSKIP(qPrintable("weston cannot run here: " + QString::fromLocal8Bit(registro)));
        }
    }

    void cleanupTestCase()
    {
        parar(weston);
        parar(xServer);
    }

    // The start-up measurement ends the launcher at the first frame the compositor took.
    void primerFotograma()
    {
        QProcessEnvironment e = entornoLanzador();
        e.insert("VELKARN_MEDIR_ARRANQUE", "1");
        QProcess lanzador;
        lanzador.setProcessEnvironment(e);
        lanzador.start(QStringLiteral(KAL_LAUNCHER_PATH), {});
        QVERIFY(lanzador.waitForFinished(30000));
        const QByteArray errores = lanzador.readAllStandardError();
        QCOMPARE(lanzador.exitStatus(), QProcess::NormalExit);
        QVERIFY2(lanzador.exitCode() == 0, errores.constData());
        QVERIFY2(errores.contains("first-frame-epoch-ms "), errores.constData());
    }

    // The window shows on the compositor's output, and a click on the sidebar reaches it.
    void clicEnLaBarraLateral()
    {
        QProcess lanzador;
        lanzador.setProcessEnvironment(entornoLanzador());
        lanzador.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        lanzador.start(QStringLiteral(KAL_LAUNCHER_PATH), {});
        QVERIFY(lanzador.waitForStarted());
        auto fin = qScopeGuard([&lanzador]() { parar(lanzador); });

        // Before the launcher the output is one flat colour; its window brings many.
        QImage antes;
        QElapsedTimer reloj;
        reloj.start();
        while (reloj.elapsed() < 20000 && lanzador.state() == QProcess::Running) {
            antes = capturar(display);
            if (antes.width() >= kAncho && colores(antes.copy(0, 0, kAncho, kAlto)) > 30)
                break;
            QThread::msleep(300);
        }
        QVERIFY2(lanzador.state() == QProcess::Running, "the launcher ended");
        QVERIFY2(colores(antes.copy(0, 0, kAncho, kAlto)) > 30, "the window never showed on the compositor");
        // The first page settles (fonts, bindings): two looks at the title band a moment apart
        // that hardly differ. Drifting ash crosses the band now and then; a new title changes far
        // more of it.
        QImage quieto;
        int ruido = std::numeric_limits<int>::max();
        reloj.restart();
        while (reloj.elapsed() < 20000) {
            antes = capturar(display);
            QThread::msleep(300);
            quieto = capturar(display);
            QVERIFY(!antes.isNull() && !quieto.isNull());
            ruido = pixelesDistintos(antes, quieto, kBandaTitulo);
            if (ruido < 1500)
                break;
        }
        const int umbral = qMax(1500, 4 * ruido);
        QVERIFY2(ruido < 1500, qPrintable(QStringLiteral("the title band moves on its own: %1").arg(ruido)));

        QProcess xdotool;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", display);
        xdotool.setProcessEnvironment(e);
        xdotool.start("xdotool", {"mousemove", QString::number(kEntradaGraficos.x()),
                                  QString::number(kEntradaGraficos.y()), "sleep", "0.3", "click", "1"});
        QVERIFY(xdotool.waitForFinished(15000));
        QCOMPARE(xdotool.exitCode(), 0);

        int cambio = 0;
        reloj.restart();
        while (reloj.elapsed() < 10000) {
            QThread::msleep(300);
            const QImage despues = capturar(display);
            QVERIFY(!despues.isNull());
            cambio = pixelesDistintos(quieto, despues, kBandaTitulo);
            if (cambio > umbral)
                break;
        }
        qInfo("title band: %d pixels moved on their own, %d after the click", ruido, cambio);
        QVERIFY2(cambio > umbral, qPrintable(QStringLiteral("the page did not change: %1 pixels").arg(cambio)));
        QCOMPARE(lanzador.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TstWayland)
#include "tst_wayland.moc"
