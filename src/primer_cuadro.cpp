#include "primer_cuadro.h"

#include <QQuickWindow>
#include <QTimer>

#include <memory>
#include <utility>

void trasPrimerCuadro(QQuickWindow *ventana, std::function<void()> accion, int esperaMaximaMs)
{
    if (!ventana)
        return;
    struct Pendiente
    {
        std::function<void()> accion;
        QMetaObject::Connection conexion;
    };
    auto pendiente = std::make_shared<Pendiente>(Pendiente{std::move(accion), {}});
    const auto correr = [pendiente]() {
        if (!pendiente->accion)
            return;
        QObject::disconnect(pendiente->conexion);
        const std::function<void()> accion = std::exchange(pendiente->accion, {});
        accion();
    };
    // frameSwapped comes from the render thread where there is one: queued to the window's
    // thread, and disconnected after the first.
    pendiente->conexion = QObject::connect(ventana, &QQuickWindow::frameSwapped, ventana, correr, Qt::QueuedConnection);
    // A window that is never drawn (started minimised, on another workspace, or a Wayland
    // surface the compositor does not show) gets no frame: the work runs all the same.
    QTimer::singleShot(esperaMaximaMs, ventana, correr);
}
