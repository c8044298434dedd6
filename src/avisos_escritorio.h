// The launcher's side of the desktop notices: the loading screen reports a pipeline run's
// progress and its end here; the progress goes to the taskbar entry, and the end becomes a
// desktop notice when the launcher's window is not the active one (minimised, or behind
// another program). A click on the notice brings the window back.
#pragma once

#include "platform/desktop_notices.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

class AvisosEscritorio : public QObject
{
    Q_OBJECT
public:
    /// `rutaIcono`: the picture the notices show (the launcher's icon file).
    explicit AvisosEscritorio(const QString &rutaIcono, QObject *parent = nullptr);

    /// The window whose activity decides whether a notice is due, and which a click raises.
    void setVentana(QWindow *ventana) { m_ventana = ventana; }

    /// A run's progress, `fraccion` in 0..1, shown on the taskbar entry.
    Q_INVOKABLE void progreso(double fraccion);
    /// The run ended: the taskbar progress goes away and, when the window is not active, a
    /// notice says `titulo` and `texto`.
    Q_INVOKABLE void terminado(const QString &titulo, const QString &texto);
    /// The run ended with nothing to tell (the player cancelled it): the taskbar progress goes
    /// away, no notice.
    Q_INVOKABLE void sinProgreso();

    /// Shows `ventana` again (restoring it when minimised), raises it and asks for the focus.
    static void traerAlFrente(QWindow *ventana);

private:
    platform::DesktopNotices m_notices;
    QString m_rutaIcono;
    QPointer<QWindow> m_ventana;
};
