#include "ritmo_cuadros.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

int intervaloCuadro(double hz)
{
    // A rate outside what screens do is a driver's guess: take the common one.
    if (!(hz >= 20.0 && hz <= 500.0))
        hz = 60.0;
    // Nine tenths of the screen's frame time: the timer's lateness never costs a refresh.
    return std::max(1, static_cast<int>(std::floor(900.0 / hz)));
}

void ajustarRitmoCuadros()
{
    if (qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        return;
    const QScreen *pantalla = QGuiApplication::primaryScreen();
    qputenv("QT_QPA_UPDATE_IDLE_TIME", QByteArray::number(intervaloCuadro(pantalla ? pantalla->refreshRate() : 0.0)));
}
