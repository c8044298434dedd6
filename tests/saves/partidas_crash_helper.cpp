// Keeps Lanzador working on the save copies until it stops itself at a chosen point, so that
// the crash-safety test can kill it there with SIGKILL.
// Usage: partidas_crash_helper <mode> <saves folder> <game executable> <stop> <cut>
//   guardar:   guardarPartida over and over, the card changed by one byte before each
//   restaurar: restaurarPartida of the copies "B" and "A" in turn
//   jugar:     copiaAntesDeJugar over and over, the card changed by one byte before each
//   retener:   mantenerCopias once
// In the first three modes the program's own write() stands in front of the C library's for
// every write the process makes (Qt's file writes included): the <stop>-th time a write to a
// regular file would take it past byte <cut>, only the bytes up to <cut> are written,
// "dentro <cut>" is printed, and the program waits there to be killed. Only cards are that long
// (cut >= 4096), whatever way the writer lays out its temporary files.
// In "retener" the program's own unlink, rmdir, rename and link (and their *at forms) stand in
// front of the C library's: before the <stop>-th of them "dentro op <stop>" is printed and the
// program waits to be killed; with <stop> 0 it runs to the end and prints "hecho <count>".
#include "lanzador.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

long long g_parada = 0; // 1-based count of the crossing to stop at; 0: never stop
off_t g_corte = 0;
long long g_cruces = 0;
bool g_operaciones = false; // count file-system operations instead of writes
long long g_hechas = 0;

// The byte that tells the card versions apart: in the last page's data, which no file uses.
constexpr off_t kVariante = 8650752 - 528;

ssize_t escribirCrudo(int fd, const void *datos, size_t n)
{
    return ssize_t(syscall(SYS_write, fd, datos, n));
}

void decir(const char *texto, long long valor)
{
    char aviso[64];
    const int largo = std::snprintf(aviso, sizeof aviso, "%s %lld\n", texto, valor);
    escribirCrudo(STDOUT_FILENO, aviso, size_t(largo));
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
    decir("dentro", static_cast<long long>(g_corte));
    for (;;)
        pause();
}

// One file-system operation about to happen.
void operacion()
{
    if (!g_operaciones)
        return;
    ++g_hechas;
    if (g_hechas == g_parada) {
        decir("dentro op", g_hechas);
        for (;;)
            pause();
    }
}

} // namespace

extern "C" ssize_t write(int fd, const void *datos, size_t n)
{
    if (g_parada > 0 && !g_operaciones && n > 0) {
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            const off_t desde = lseek(fd, 0, SEEK_CUR);
            if (desde >= 0 && desde < g_corte && desde + off_t(n) >= g_corte && ++g_cruces == g_parada)
                detenerse(fd, datos, desde);
        }
    }
    return escribirCrudo(fd, datos, n);
}

extern "C" int unlink(const char *ruta)
{
    operacion();
    return int(syscall(SYS_unlink, ruta));
}

extern "C" int unlinkat(int dir, const char *ruta, int flags)
{
    operacion();
    return int(syscall(SYS_unlinkat, dir, ruta, flags));
}

extern "C" int rmdir(const char *ruta)
{
    operacion();
    return int(syscall(SYS_rmdir, ruta));
}

extern "C" int rename(const char *de, const char *a)
{
    operacion();
    return int(syscall(SYS_rename, de, a));
}

extern "C" int renameat(int dirDe, const char *de, int dirA, const char *a)
{
    operacion();
    return int(syscall(SYS_renameat, dirDe, de, dirA, a));
}

extern "C" int renameat2(int dirDe, const char *de, int dirA, const char *a, unsigned int flags)
{
    operacion();
    return int(syscall(SYS_renameat2, dirDe, de, dirA, a, flags));
}

extern "C" int link(const char *de, const char *a)
{
    operacion();
    return int(syscall(SYS_link, de, a));
}

extern "C" int linkat(int dirDe, const char *de, int dirA, const char *a, int flags)
{
    operacion();
    return int(syscall(SYS_linkat, dirDe, de, dirA, a, flags));
}

namespace {

// The current card one byte different from the last time, written past the interception.
void cambiarTarjeta(const QString &tarjeta, unsigned n)
{
    const int fd = ::open(QFile::encodeName(tarjeta).constData(), O_WRONLY);
    const unsigned char byte = static_cast<unsigned char>(n);
    if (fd < 0 || ::pwrite(fd, &byte, 1, kVariante) != 1)
        _exit(4);
    ::close(fd);
}

} // namespace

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
    g_operaciones = modo == QLatin1String("retener");
    if (!ok1 || !ok2 || parada < (g_operaciones ? 0 : 1) || (!g_operaciones && g_corte < 4096))
        return 2;
    Lanzador lanzador;
    const QString tarjeta = lanzador.rutaTarjeta(elf);
    g_parada = parada;
    if (g_operaciones) {
        g_hechas = 0;
        lanzador.mantenerCopias(carpeta);
        decir("hecho", g_hechas);
        return 0;
    }
    for (unsigned n = 0;; ++n) {
        if (modo == QLatin1String("guardar")) {
            cambiarTarjeta(tarjeta, n);
            lanzador.guardarPartida(carpeta, elf, QStringLiteral("crash"));
        } else if (modo == QLatin1String("jugar")) {
            cambiarTarjeta(tarjeta, n);
            lanzador.copiaAntesDeJugar(carpeta, elf);
        } else {
            lanzador.restaurarPartida(carpeta, n % 2 ? QStringLiteral("A") : QStringLiteral("B"), elf);
        }
    }
}
