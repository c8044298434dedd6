#include "mando.h"

namespace {

constexpr int intervaloReposo = 1000;
constexpr int intervaloEscucha = 16;

// A trigger counts as pressed above this byte value.
constexpr int umbralGatillo = 64;

} // namespace

Mando::Mando(QObject *parent) : QObject(parent)
{
    connect(&temporizador, &QTimer::timeout, this, &Mando::leer);
    temporizador.start(intervaloReposo);
    leer();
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
    temporizador.setInterval(activo ? intervaloEscucha : intervaloReposo);
    previos = ~0;
    leer();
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
        emit conectadoChanged();
    }

    if (!escuchando)
        return;
    const int nuevos = conjunto & ~previos;
    previos = conjunto;
    for (int codigo = 1; codigo <= 17; ++codigo) {
        if (nuevos & (1 << codigo)) {
            emit boton(codigo);
            break;
        }
    }
}
