// The start's graphics warm-up on a private X server (GLX through glvnd, as on the machines the
// tests run on): the driver comes loaded and a window draws after it, with the launcher's
// threaded render loop; a warm-up dropped at once is waited for. The QML plugins loaded
// ahead of the engine, and the window's surface without depth and stencil buffers.
#include "platform/graphics_warmup.h"
#include "primer_cuadro.h"
#include "private_display.h"
#include "superficie_ventana.h"

#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

namespace {

// Whether a library whose file name contains `nombre` is mapped into this process.
bool cargada(const QByteArray &nombre)
{
    QFile mapas(QStringLiteral("/proc/self/maps"));
    if (!mapas.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    const QList<QByteArray> lineas = mapas.readAll().split('\n');
    return std::any_of(lineas.cbegin(), lineas.cend(), [&nombre](const QByteArray &linea) {
        return linea.mid(linea.lastIndexOf('/') + 1).contains(nombre);
    });
}

// Whether one of this process's threads is Qt Quick's render thread.
bool hiloDeRender()
{
    const QStringList hilos = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return std::any_of(hilos.cbegin(), hilos.cend(), [](const QString &hilo) {
        QFile nombre(QStringLiteral("/proc/self/task/%1/comm").arg(hilo));
        return nombre.open(QIODevice::ReadOnly) && nombre.readAll().trimmed() == "QSGRenderThread";
    });
}

// Shows a small Qt Quick window and waits for its first frame; `hilo`: whether it was drawn on
// the render thread.
bool dibujaUnCuadro(bool *hilo = nullptr)
{
    QQuickView vista;
    vista.setColor(Qt::darkRed);
    vista.resize(120, 80);
    QSignalSpy cuadros(&vista, &QQuickWindow::frameSwapped);
    vista.show();
    const bool dibujado = cuadros.wait(10000) || cuadros.count() > 0;
    if (hilo)
        *hilo = hiloDeRender();
    return dibujado;
}

} // namespace

class CalentamientoGrafico : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        // The launcher's own choice of render loop, which the private display would set.
        startPrivateDisplay();
        qunsetenv("QSG_RENDER_LOOP");
        qunsetenv("QT_OPENGL_NO_SANITY_CHECK");
    }

private slots:
    // Runs first: nothing in this process has spoken GLX before.
    void cargaElControlador()
    {
        QVERIFY(!cargada("libGLX_"));
        platform::GraphicsWarmup calentamiento;
        calentamiento.wait();
        QVERIFY2(cargada("libGLX_"), "no GLX vendor library (libGLX_mesa, libGLX_nvidia...) after the warm-up");
        // The private server's GLX is Mesa's, which the warm-up finds fit for the render thread:
        // the window is made without Qt's own check, as the launcher's is, and renders on the
        // render thread beside the GUI thread.
        QVERIFY(calentamiento.threadedRenderingChecked());
        qputenv("QT_OPENGL_NO_SANITY_CHECK", "1");
        bool hilo = false;
        QVERIFY(dibujaUnCuadro(&hilo));
        qunsetenv("QT_OPENGL_NO_SANITY_CHECK");
        QVERIFY(hilo);
    }

    // Which environments make the launcher's window draw through GLX, read before the
    // application object exists.
    void ventanaConGlx_data()
    {
        QTest::addColumn<QByteArray>("plataforma");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("x11");
        QTest::addColumn<QByteArray>("integracion");
        QTest::addColumn<bool>("glx");
        QTest::newRow("xcb named") << QByteArray("xcb") << QByteArray("wayland-0") << QByteArray(":1") << QByteArray() << true;
        QTest::newRow("xcb with its display") << QByteArray("xcb:display=:2") << QByteArray() << QByteArray() << QByteArray() << true;
        QTest::newRow("xcb, GLX named") << QByteArray("xcb") << QByteArray() << QByteArray(":1") << QByteArray("xcb_glx") << true;
        QTest::newRow("xcb, EGL named") << QByteArray("xcb") << QByteArray() << QByteArray(":1") << QByteArray("xcb_egl") << false;
        QTest::newRow("none named, X11 desktop") << QByteArray() << QByteArray() << QByteArray(":1") << QByteArray() << true;
        QTest::newRow("none named, Wayland desktop") << QByteArray() << QByteArray("wayland-0") << QByteArray(":1") << QByteArray() << false;
        QTest::newRow("none named, no display") << QByteArray() << QByteArray() << QByteArray() << QByteArray() << false;
        QTest::newRow("wayland named") << QByteArray("wayland") << QByteArray() << QByteArray(":1") << QByteArray() << false;
        QTest::newRow("a list") << QByteArray("wayland;xcb") << QByteArray() << QByteArray(":1") << QByteArray() << false;
        QTest::newRow("offscreen") << QByteArray("offscreen") << QByteArray() << QByteArray(":1") << QByteArray() << false;
    }

    void ventanaConGlx()
    {
        QFETCH(QByteArray, plataforma);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, x11);
        QFETCH(QByteArray, integracion);
        QFETCH(bool, glx);
        const QList<QByteArray> nombres{"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY", "QT_XCB_GL_INTEGRATION"};
        const QList<QByteArray> valores{plataforma, wayland, x11, integracion};
        QList<QByteArray> antes;
        for (const QByteArray &nombre : nombres)
            antes << qgetenv(nombre.constData());
        for (int i = 0; i < nombres.size(); ++i) {
            if (valores[i].isEmpty())
                qunsetenv(nombres[i].constData());
            else
                qputenv(nombres[i].constData(), valores[i]);
        }
        const bool visto = platform::GraphicsWarmup::windowUsesGlx();
        for (int i = 0; i < nombres.size(); ++i) {
            if (antes[i].isEmpty())
                qunsetenv(nombres[i].constData());
            else
                qputenv(nombres[i].constData(), antes[i]);
        }
        QCOMPARE(visto, glx);
    }

    void soltadoEnSeguida()
    {
        for (int i = 0; i < 3; ++i)
            platform::GraphicsWarmup calentamiento;
        QVERIFY(dibujaUnCuadro());
    }

    void pluginsQml()
    {
        QVERIFY(!cargada("libqmlsettingsplugin"));
        cargarPluginsQml({QStringLiteral("Qt.labs.settings"), QStringLiteral("No.Such.Module")});
        QVERIFY(cargada("libqmlsettingsplugin"));
    }

    // The window drawn without depth and stencil buffers is the same picture: two opaque
    // rectangles overlap, the later one in front, and a half-transparent one over both. A
    // renderer still drawing opaque items front to back for a depth buffer the surface lacks
    // would put the first rectangle in front. Last: the default surface format stays changed.
    void sinProfundidad()
    {
        QQmlApplicationEngine motor;
        ventanaSinProfundidad(motor);
        motor.loadData("import QtQuick\n"
                       "Window { width: 160; height: 100; visible: true; color: \"black\"\n"
                       "  Rectangle { width: 100; height: 100; color: \"red\" }\n"
                       "  Rectangle { x: 60; width: 100; height: 100; color: \"lime\" }\n"
                       "  Rectangle { x: 40; width: 40; height: 50; color: \"#800000ff\" }\n"
                       "}\n");
        auto *ventana = qobject_cast<QQuickWindow *>(motor.rootObjects().value(0));
        QVERIFY(ventana);
        QSignalSpy cuadros(ventana, &QQuickWindow::frameSwapped);
        QVERIFY(cuadros.wait(10000) || cuadros.count() > 0);
        QCOMPARE(ventana->format().depthBufferSize(), 0);
        QCOMPARE(ventana->format().stencilBufferSize(), 0);
        const QImage imagen = ventana->grabWindow();
        QCOMPARE(imagen.pixelColor(30, 80), QColor(Qt::red));
        QCOMPARE(imagen.pixelColor(90, 80), QColor(Qt::green));
        QCOMPARE(imagen.pixelColor(150, 80), QColor(Qt::green));
        // Blue at half over red and over green, blended.
        const QColor sobreRojo = imagen.pixelColor(50, 20);
        const QColor sobreVerde = imagen.pixelColor(70, 20);
        QVERIFY2(sobreRojo.red() > 100 && sobreRojo.blue() > 100 && sobreRojo.green() < 20, qPrintable(sobreRojo.name()));
        QVERIFY2(sobreVerde.green() > 100 && sobreVerde.blue() > 100 && sobreVerde.red() < 20, qPrintable(sobreVerde.name()));
    }
};

QTEST_MAIN(CalentamientoGrafico)
#include "tst_calentamiento_grafico.moc"
