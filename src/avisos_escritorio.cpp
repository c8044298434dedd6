/*
 * Passes a run's progress and end to the desktop notices. Progress goes to the taskbar; the end
 * clears it and notifies only while the window is not active. A click on a notice raises the
 * window.
 */
#include "avisos_escritorio.h"

#include <QGuiApplication>

AvisosEscritorio::AvisosEscritorio(const QString &rutaIcono, QObject *parent)
    : QObject(parent)
    , m_notices(QGuiApplication::applicationDisplayName(), QGuiApplication::desktopFileName())
    , m_rutaIcono(rutaIcono)
{
    // m_ventana is a QPointer, so a destroyed window reads as null and the click does nothing.
    connect(&m_notices, &platform::DesktopNotices::activated, this, [this]() {
        if (m_ventana)
            traerAlFrente(m_ventana);
    });
}

void AvisosEscritorio::progreso(double fraccion)
{
    m_notices.showProgress(fraccion, true);
}

void AvisosEscritorio::terminado(const QString &titulo, const QString &texto)
{
    m_notices.showProgress(1.0, false);
    if (m_ventana && m_ventana->isActive())
        return;
    m_notices.notify(titulo, texto, m_rutaIcono);
}

void AvisosEscritorio::sinProgreso()
{
    m_notices.showProgress(0.0, false);
}

void AvisosEscritorio::traerAlFrente(QWindow *ventana)
{
    if (ventana->windowStates() & Qt::WindowMinimized)
        ventana->showNormal();
    else
        ventana->show();
    ventana->raise();
    ventana->requestActivate();
}
