// Mando: polls the game controllers for the controls page.
// One per process in window mode, exposed as "mando".
#pragma once

#include "platform/controllers.h"

#include <QObject>
#include <QString>
#include <QTimer>

// Polls the first connected controller: every second while idle, every 16 ms while the UI
// listens. While listening, each newly pressed button is reported as its button code
// (1..17; the numbering the controller map stores).
class Mando : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool conectado READ conectado NOTIFY conectadoChanged)
    Q_PROPERTY(QString nombre READ nombre NOTIFY conectadoChanged)

public:
    explicit Mando(QObject *parent = nullptr);
    ~Mando() override;

    bool conectado() const;
    QString nombre() const;

    // Starts or stops listening; buttons already held when listening starts are reported only
    // once released and pressed again.
    Q_INVOKABLE void escuchar(bool activo);

    // One poll. Driven by the timer; deliberately not a slot, so the UI cannot call it.
    void leer();

signals:
    void conectadoChanged();
    void boton(int codigo);

private:
    // The button set of one reading: bit n stands for code n.
    static int botones(const platform::ControllerState &estado);

    platform::Controllers mandos;
    QTimer temporizador{this};
    int indice = -1;
    int previos = 0;
    bool escuchando = false;
    QString nombreActual;
};
