#include "superficie_ventana.h"

#include <QQmlApplicationEngine>
#include <QQuickGraphicsConfiguration>
#include <QQuickWindow>
#include <QSurfaceFormat>

void ventanaSinProfundidad(QQmlApplicationEngine &motor)
{
    QSurfaceFormat formato = QSurfaceFormat::defaultFormat();
    formato.setDepthBufferSize(0);
    formato.setStencilBufferSize(0);
    QSurfaceFormat::setDefaultFormat(formato);
    // A surface without a depth buffer and a renderer that still counts on one would draw the
    // opaque items in the wrong order: the window's renderer is told too. The loaded window is
    // shown, but its scene graph starts at its first exposure, later.
    QObject::connect(&motor, &QQmlApplicationEngine::objectCreated, &motor, [](QObject *objeto, const QUrl &) {
        auto *ventana = qobject_cast<QQuickWindow *>(objeto);
        if (!ventana)
            return;
        QQuickGraphicsConfiguration configuracion = ventana->graphicsConfiguration();
        configuracion.setDepthBufferFor2D(false);
        ventana->setGraphicsConfiguration(configuracion);
    });
}
