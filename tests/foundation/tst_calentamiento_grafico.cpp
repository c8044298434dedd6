// The start's graphics warm-up on a private X server (GLX through glvnd, as on the machines the
// tests run on): the driver comes loaded and a window draws after it, with the launcher's
// threaded render loop; a warm-up dropped at once is waited for. And the QML plugins loaded
// ahead of the engine.
#include "platform/graphics_warmup.h"
#include "primer_cuadro.h"
#include "private_display.h"

#include <QFile>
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

// Shows a small Qt Quick window and waits for its first frame.
bool dibujaUnCuadro()
{
    QQuickView vista;
    vista.setColor(Qt::darkRed);
    vista.resize(120, 80);
    QSignalSpy cuadros(&vista, &QQuickWindow::frameSwapped);
    vista.show();
    return cuadros.wait(10000) || cuadros.count() > 0;
}

} // namespace

class CalentamientoGrafico : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        // The launcher's own render loop: the render thread makes its GLX calls beside the GUI
        // thread's.
        qputenv("QSG_RENDER_LOOP", "threaded");
        startPrivateDisplay();
    }

private slots:
    // Runs first: nothing in this process has spoken GLX before.
    void cargaElControlador()
    {
        QVERIFY(!cargada("libGLX_"));
        platform::GraphicsWarmup calentamiento;
        calentamiento.wait();
        QVERIFY2(cargada("libGLX_"), "no GLX vendor library (libGLX_mesa, libGLX_nvidia...) after the warm-up");
        QVERIFY(dibujaUnCuadro());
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
};

QTEST_MAIN(CalentamientoGrafico)
#include "tst_calentamiento_grafico.moc"
