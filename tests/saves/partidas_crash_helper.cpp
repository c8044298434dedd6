// Keeps Lanzador saving or restoring copies until it stops itself in the middle of writing a
// card, so that the crash-safety test can kill it there with SIGKILL.
// Usage: partidas_crash_helper guardar|restaurar <saves folder> <game executable> <stop> <cut>
//   guardar:   guardarPartida over and over
//   restaurar: restaurarPartida of the copies "B" and "A" in turn
// The program's own write() stands in front of the C library's for every write the process
// makes (Qt's file writes included): the <stop>-th time a write to a regular file would take it
// past byte <cut>, only the bytes up to <cut> are written, "dentro <cut>" is printed, and the
// program waits there to be killed. Only cards are that long (cut >= 4096), whatever way the
// writer lays out its temporary files; nothing else about the writer is assumed.
#include "lanzador.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

long long g_parada = 0; // 1-based count of the crossing to stop at; 0: never stop
off_t g_corte = 0;
long long g_cruces = 0;

ssize_t escribirCrudo(int fd, const void *datos, size_t n)
{
    return ssize_t(syscall(SYS_write, fd, datos, n));
}

[[noreturn]] void detenerse(int fd, const void *datos, off_t desde)
{
    const char *bytes = static_cast<const char *>(datos);
    size_t resto = size_t(g_corte - desde);
    while (resto > 0) {
        const ssize_t hecho = escribirCrudo(fd, bytes, resto);
        if (hecho < 0 && errno == EINTR)
            continue;
        if (hecho <= 0)
            _exit(3);
        bytes += hecho;
        resto -= size_t(hecho);
    }
    char aviso[64];
    const int largo = std::snprintf(aviso, sizeof aviso, "dentro %lld\n", static_cast<long long>(g_corte));
    escribirCrudo(STDOUT_FILENO, aviso, size_t(largo));
    for (;;)
        pause();
}

} // namespace

extern "C" ssize_t write(int fd, const void *datos, size_t n)
{
    if (g_parada > 0 && n > 0) {
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            const off_t desde = lseek(fd, 0, SEEK_CUR);
            if (desde >= 0 && desde < g_corte && desde + off_t(n) >= g_corte && ++g_cruces == g_parada)
                detenerse(fd, datos, desde);
        }
    }
    return escribirCrudo(fd, datos, n);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    const QString modo = args[1], carpeta = args[2], elf = args[3];
    bool ok1 = false, ok2 = false;
    g_corte = off_t(args[5].toLongLong(&ok2));
    const long long parada = args[4].toLongLong(&ok1);
    if (!ok1 || !ok2 || parada < 1 || g_corte < 4096)
        return 2;
    Lanzador lanzador;
    g_parada = parada;
    for (unsigned n = 0;; ++n) {
        if (modo == QLatin1String("guardar"))
            lanzador.guardarPartida(carpeta, elf, QStringLiteral("crash"));
        else
            lanzador.restaurarPartida(carpeta, n % 2 ? QStringLiteral("A") : QStringLiteral("B"), elf);
    }
}
