/*
 * Polls the controller layer on a timer and turns the first connected controller's state into
 * signals. Each tick calls leer, which picks the lowest user index that returns a state and
 * reports a change of index or name through conectadoChanged. It then either compares the button
 * set with the previous poll to emit boton for a new press while listening, or hands the state to
 * navegarCon to emit tecla and jugarPedido while navigating. escuchar, setNavegar and a change of
 * controller reset the shared edge state so held buttons wait for a release, and ajustarIntervalo
 * keeps the timer at 1000 ms or 16 ms.
 */
#include "mando.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

constexpr int intervaloReposo = 1000;
constexpr int intervaloEscucha = 16;

// A trigger counts as pressed above this byte value.
constexpr int umbralGatillo = 64;

// The stick counts as pushed past half its travel; a held direction repeats after
// `esperaRepeticion`, then every `pasoRepeticion` milliseconds.
constexpr int zonaMuerta = 16384;
constexpr qint64 esperaRepeticion = 400;
constexpr qint64 pasoRepeticion = 110;

} // namespace

Mando::Mando(QObject *parent) : QObject(parent)
{
    // The first reading comes with the first tick (or an earlier leer()): the window's start does
    // not wait for the controller layer.
    connect(&temporizador, &QTimer::timeout, this, &Mando::leer);
    temporizador.start(intervaloReposo);
}

Mando::~Mando() = default;

bool Mando::conectado() const
{
    return indice >= 0;
}

QString Mando::nombre() const
{
    return nombreActual;
}

void Mando::escuchar(bool activo)
{
    escuchando = activo;
    // All bits set, so the next poll's `conjunto & ~previos` is 0 and every button held at this
    // moment is only stored, not reported.
    previos = ~0;
    // After a capture the button just captured must not navigate as well.
    botonesNav = 0xffff;
    direccionNav = -1;
    ajustarIntervalo();
    leer();
}

void Mando::setNavegar(bool activo)
{
    if (activo == navegando)
        return;
    navegando = activo;
    botonesNav = 0xffff;
    direccionNav = -1;
    ajustarIntervalo();
    emit navegarChanged();
}

void Mando::ajustarIntervalo()
{
    // Navigation without a controller keeps the slow period; a controller found by a slow poll
    // changes the index, and leer then calls this again to speed up.
    const bool rapido = escuchando || (navegando && indice >= 0);
    const int intervalo = rapido ? intervaloEscucha : intervaloReposo;
    if (temporizador.interval() != intervalo)
        temporizador.setInterval(intervalo);
}

int Mando::direccion(const platform::ControllerState &estado)
{
    using B = platform::ControllerState;
    if (estado.buttons & B::DpadUp)
        return Qt::Key_Up;
    if (estado.buttons & B::DpadDown)
        return Qt::Key_Down;
    if (estado.buttons & B::DpadLeft)
        return Qt::Key_Left;
    if (estado.buttons & B::DpadRight)
        return Qt::Key_Right;
    const int x = estado.leftX;
    const int y = estado.leftY;
    // Example: leftX 20000, leftY -30000 gives 30000, past 16384; |y| is larger and y is negative,
    // so Key_Down. Inside the dead zone on both axes there is no direction.
    if (std::max(std::abs(x), std::abs(y)) < zonaMuerta)
        return 0;
    if (std::abs(y) >= std::abs(x))
        return y > 0 ? Qt::Key_Up : Qt::Key_Down;
    return x > 0 ? Qt::Key_Right : Qt::Key_Left;
}

void Mando::navegarCon(const platform::ControllerState &estado)
{
    using B = platform::ControllerState;
    const qint64 ahora = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    const int dir = direccion(estado);
    // direccionNav is -1 right after a reset, -2 while a direction held at that reset waits to be
    // released, and otherwise the last direction seen (0 for none).
    if (direccionNav == -1) {
        // Whatever was held when navigation started waits to be let go.
        direccionNav = dir ? -2 : 0;
    } else if (direccionNav == -2) {
        if (!dir)
            direccionNav = 0;
    } else if (dir != direccionNav) {
        direccionNav = dir;
        if (dir) {
            // A new direction is emitted at once. The first repeat comes at the first poll at or
            // after 400 ms, and each later one 110 ms after the poll that sent the previous one.
            proximaRepeticion = ahora + esperaRepeticion;
            emit tecla(dir, Qt::NoModifier, false);
        }
    } else if (dir && ahora >= proximaRepeticion) {
        proximaRepeticion = ahora + pasoRepeticion;
        emit tecla(dir, Qt::NoModifier, true);
    }

    // Only bits that were off in the previous reading count. After a reset botonesNav is 0xffff,
    // so nothing held then fires until it is released.
    const quint16 nuevos = estado.buttons & ~botonesNav;
    botonesNav = estado.buttons;
    struct Accion
    {
        quint16 bit;
        int tecla;
        int modificadores;
    };
    static constexpr Accion acciones[] = {
        {B::A, Qt::Key_Return, Qt::NoModifier},
        {B::B, Qt::Key_Escape, Qt::NoModifier},
        {B::Y, Qt::Key_Menu, Qt::NoModifier},
        {B::LeftShoulder, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
        {B::RightShoulder, Qt::Key_Tab, Qt::ControlModifier},
    };
    for (const Accion &a : acciones) {
        if (nuevos & a.bit)
            emit tecla(a.tecla, a.modificadores, false);
    }
    if (nuevos & B::Start)
        emit jugarPedido();
}

int Mando::botones(const platform::ControllerState &estado)
{
    using B = platform::ControllerState;
    struct Codigo
    {
        quint16 bit;
        int codigo;
    };
    static constexpr Codigo codigos[] = {
        {B::DpadUp, 1},         {B::DpadRight, 2},  {B::DpadDown, 3},      {B::DpadLeft, 4},
        {B::Y, 5},              {B::B, 6},          {B::A, 7},             {B::X, 8},
        {B::LeftShoulder, 9},   {B::RightShoulder, 11}, {B::Back, 13},     {B::Start, 15},
        {B::LeftThumb, 16},     {B::RightThumb, 17},
    };
    // Example: A and the right trigger held give bits 7 and 12, 0x1080; bit 14 is never set.
    int conjunto = 0;
    for (const Codigo &c : codigos) {
        if (estado.buttons & c.bit)
            conjunto |= 1 << c.codigo;
    }
    if (estado.leftTrigger > umbralGatillo)
        conjunto |= 1 << 10;
    if (estado.rightTrigger > umbralGatillo)
        conjunto |= 1 << 12;
    return conjunto;
}

void Mando::leer()
{
    mandos.refresh();

    int encontrado = -1;
    platform::ControllerState estado;
    for (int i = 0; i < platform::Controllers::userCount; ++i) {
        // The first index with a reading wins, so a second controller is ignored while a lower one
        // stays connected.
        if (const auto leido = mandos.state(i)) {
            encontrado = i;
            estado = *leido;
            break;
        }
    }

    const int conjunto = encontrado >= 0 ? botones(estado) : 0;
    // Where the name is the controller's own, another controller can take the same index
    // between two polls: that changes what the UI shows as much as a new index does.
    const QString nombreNuevo = encontrado >= 0 ? mandos.name(encontrado) : QString();
    if (encontrado != indice || nombreNuevo != nombreActual) {
        indice = encontrado;
        nombreActual = nombreNuevo;
        // The new controller's held buttons and direction must not navigate, so the same
        // release-first reset as setNavegar applies.
        botonesNav = 0xffff;
        direccionNav = -1;
        ajustarIntervalo();
        emit conectadoChanged();
    }

    // While listening, navigation is not driven, so a press being captured does not also move
    // through the window.
    if (!escuchando) {
        if (navegando && encontrado >= 0)
            navegarCon(estado);
        return;
    }
    // Example: previos 0x80 (A) and conjunto 0x180 (A and X) give nuevos 0x100, so code 8 is
    // emitted.
    const int nuevos = conjunto & ~previos;
    previos = conjunto;
    // Only the lowest new code is emitted per poll; the others are already stored in previos and
    // are not reported on later polls.
    for (int codigo = 1; codigo <= 17; ++codigo) {
        if (nuevos & (1 << codigo)) {
            emit boton(codigo);
            break;
        }
    }
}
