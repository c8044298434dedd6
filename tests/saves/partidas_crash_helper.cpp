// Keeps Lanzador saving or restoring copies until it is killed; the crash-safety test kills
// it with SIGKILL at random moments.
// Usage: partidas_crash_helper guardar|restaurar <saves folder> <game executable>
//   guardar:   guardarPartida over and over
//   restaurar: restaurarPartida of the copies "A" and "B" in turn
#include "lanzador.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const QString modo = args[1], carpeta = args[2], elf = args[3];
    Lanzador lanzador;
    std::fputs("listo\n", stdout);
    std::fflush(stdout);
    for (unsigned n = 0;; ++n) {
        if (modo == QLatin1String("guardar"))
            lanzador.guardarPartida(carpeta, elf, QStringLiteral("crash"));
        else
            lanzador.restaurarPartida(carpeta, n % 2 ? QStringLiteral("A") : QStringLiteral("B"), elf);
    }
}
