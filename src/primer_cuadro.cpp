#include "primer_cuadro.h"

#include <QQuickWindow>

#include <memory>

void trasPrimerCuadro(QQuickWindow *ventana, std::function<void()> accion)
{
    if (!ventana)
        return;
    // frameSwapped comes from the render thread where there is one: queued to the window's
    // thread, and disconnected after the first.
    auto conexion = std::make_shared<QMetaObject::Connection>();
    *conexion = QObject::connect(ventana, &QQuickWindow::frameSwapped, ventana,
                                 [conexion, accion = std::move(accion)]() {
                                     if (!*conexion)
                                         return;
                                     QObject::disconnect(*conexion);
                                     *conexion = {};
                                     accion();
                                 },
                                 Qt::QueuedConnection);
}
