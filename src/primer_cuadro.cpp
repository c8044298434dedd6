#include "primer_cuadro.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

// The process's resident memory in KiB (VmRSS); -1 when unknown.
long long residenteKb()
{
    QFile estado(QStringLiteral("/proc/self/status"));
    if (!estado.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &linea : estado.readAll().split('\n')) {
        if (linea.startsWith("VmRSS:"))
            return linea.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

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

void informarPrimerCuadro(QQuickWindow *ventana)
{
    if (!ventana)
        return;
    auto informado = std::make_shared<std::atomic_bool>(false);
    QObject::connect(ventana, &QQuickWindow::frameSwapped, ventana, [informado]() {
        if (informado->exchange(true))
            return;
        std::fprintf(stderr, "first-frame-epoch-ms %lld rss-kb %lld\n",
                     static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), residenteKb());
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    }, Qt::DirectConnection);
}

void cargarPluginsQml(const QStringList &modulos)
{
    const QString raiz = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    for (const QString &modulo : modulos) {
        const QDir carpeta(raiz + QLatin1Char('/') + QString(modulo).replace(QLatin1Char('.'), QLatin1Char('/')));
        for (const QString &archivo : carpeta.entryList(QDir::Files)) {
            if (QLibrary::isLibrary(archivo))
                QPluginLoader(carpeta.filePath(archivo)).load();
        }
    }
}
