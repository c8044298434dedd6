/*
 * Helps window tests drive the launcher's real QML interface: it finds items by walking the visual
 * tree, runs xdotool as an external process to move the pointer and click, and waits for rendered
 * frames. cargarVentanaLanzador sets the back-end objects as context properties before loading
 * Main.qml, then asks the installer to refresh its state after the first frame.
 */
#include "entrada_real.h"

#include "platform/platform.h"
#include "primer_cuadro.h"

#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

// Depth-first search in child order: each child is tested before its own children, and `raiz`
// itself is never tested.
QQuickItem *buscarVisual(QQuickItem *raiz, const std::function<bool(QQuickItem *)> &cumple)
{
    if (!raiz)
        return nullptr;
    for (QQuickItem *hijo : raiz->childItems()) {
        if (cumple(hijo))
            return hijo;
        if (QQuickItem *hallado = buscarVisual(hijo, cumple))
            return hallado;
    }
    return nullptr;
}

QQuickItem *buscarVisual(QQuickItem *raiz, const QString &nombre)
{
    return buscarVisual(raiz, [&nombre](QQuickItem *item) { return item->objectName() == nombre; });
}

QString ejecutarXdotool(const QStringList &args)
{
    QProcess proceso;
    proceso.start(QStringLiteral("xdotool"), args);
    if (!proceso.waitForStarted(10000))
        return QStringLiteral("xdotool did not start: ") + proceso.errorString();
    // qWaitFor keeps processing events while xdotool runs, so the window can still react to the
    // input it sends.
    if (!QTest::qWaitFor([&proceso] { return proceso.state() == QProcess::NotRunning; }, 15000))
        return QStringLiteral("xdotool did not end within 15 s: ") + args.join(QLatin1Char(' '));
    // A crash or a non-zero exit both count as failure; the message carries the arguments and
    // xdotool's error output.
    if (proceso.exitStatus() != QProcess::NormalExit || proceso.exitCode() != 0)
        return QStringLiteral("xdotool failed (%1): %2 %3")
            .arg(proceso.exitCode())
            .arg(args.join(QLatin1Char(' ')), QString::fromUtf8(proceso.readAllStandardError()));
    return {};
}

QStringList clicXdotool(const QQuickItem *destino)
{
    // The item's centre is mapped to screen coordinates, because xdotool moves the pointer on the
    // whole display.
    const QPoint punto = destino->mapToGlobal(QPointF(destino->width() / 2, destino->height() / 2)).toPoint();
    return {QStringLiteral("mousemove"), QString::number(punto.x()), QString::number(punto.y()),
            QStringLiteral("sleep"),     QStringLiteral("0.15"),     QStringLiteral("click"),
            QStringLiteral("1")};
}

bool dibujado(QQuickWindow *ventana)
{
    // The spy is attached before update() so that no frame prepared in between is missed.
    QSignalSpy fotogramas(ventana, &QQuickWindow::afterAnimating);
    ventana->update();
    return QTest::qWaitFor([&fotogramas] { return fotogramas.size() >= 2; }, 15000);
}

QQuickWindow *cargarVentanaLanzador(QQmlApplicationEngine &motor, QObject *lanzador, QObject *installer,
                                    QObject *modeloMods, QObject *mando, int pestana, const QString &idioma)
{
    motor.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlContext *contexto = motor.rootContext();
    // Context properties are set before load() so the QML sees them while its objects are created.
    contexto->setContextProperty(QStringLiteral("lanzador"), lanzador);
    contexto->setContextProperty(QStringLiteral("installer"), installer);
    contexto->setContextProperty(QStringLiteral("modeloMods"), modeloMods);
    contexto->setContextProperty(QStringLiteral("mando"), mando);
    contexto->setContextProperty(QStringLiteral("fuenteTitulo"), platform::titleFontFamily());
    contexto->setContextProperty(QStringLiteral("pestanaInicial"), pestana);
    contexto->setContextProperty(QStringLiteral("idiomaCaptura"), idioma);
    motor.load(QUrl(QStringLiteral("qrc:/qt/qml/Velkarn/Main.qml")));
    // Null when loading produced no root object or the first root object is not a window.
    auto *ventana = motor.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(motor.rootObjects().first());
    // As kal-launcher does: the build's state is read after the first frame.
    trasPrimerCuadro(ventana, [installer]() { QMetaObject::invokeMethod(installer, "refreshState"); });
    return ventana;
}
