// Mando: polls the game controllers for the controls page.
// One per process in window mode, exposed as "mando".
#pragma once

#include "platform/controllers.h"

#include <QObject>
#include <QString>
#include <QTimer>

// Polls the first connected controller: every second while idle, every 16 ms while the UI
// listens or navigates with a connected controller. While listening, each newly pressed button
// is reported as its button code (1..17; the numbering the controller map stores). While
// navigating (and not listening), presses become the keys the window is driven with: D-pad and
// left stick the arrows (repeated while held), A Return, B Escape, Y the context-menu key,
// LB/RB Ctrl+Shift+Tab/Ctrl+Tab, and Start asks for a play.
class Mando : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool conectado READ conectado NOTIFY conectadoChanged)
    Q_PROPERTY(QString nombre READ nombre NOTIFY conectadoChanged)
    // Set by the window while it is the active one and no game runs.
    Q_PROPERTY(bool navegar READ navegar WRITE setNavegar NOTIFY navegarChanged)

public:
    explicit Mando(QObject *parent = nullptr);
    ~Mando() override;

    bool conectado() const;
    QString nombre() const;

    // Starts or stops listening; buttons already held when listening starts are reported only
    // once released and pressed again.
    Q_INVOKABLE void escuchar(bool activo);

    bool navegar() const { return navegando; }
    // Buttons held when navigation starts count only once released and pressed again.
    void setNavegar(bool activo);

    // One poll. Driven by the timer; deliberately not a slot, so the UI cannot call it.
    void leer();

signals:
    void conectadoChanged();
    void boton(int codigo);
    void navegarChanged();
    // A key to press and release in the window (Qt::Key, Qt::KeyboardModifiers); `repetida` for
    // the repeats of a held direction.
    void tecla(int tecla, int modificadores, bool repetida);
    void jugarPedido();

private:
    // The button set of one reading: bit n stands for code n.
    static int botones(const platform::ControllerState &estado);
    // The direction held (a Qt arrow key, or 0): the D-pad first, else the stick past its dead zone.
    static int direccion(const platform::ControllerState &estado);
    void navegarCon(const platform::ControllerState &estado);
    void ajustarIntervalo();

    platform::Controllers mandos;
    QTimer temporizador{this};
    int indice = -1;
    int previos = 0;
    bool escuchando = false;
    bool navegando = false;
    quint16 botonesNav = 0xffff;
    int direccionNav = 0;
    qint64 proximaRepeticion = 0;
    QString nombreActual;
};
