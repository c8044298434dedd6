#include "sincronizacion_fallida.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>

namespace {

std::atomic<int> errorFijado{0};

// The C library's own function `nombre`, found behind this program's.
template <typename Funcion>
Funcion siguiente(const char *nombre)
{
    return reinterpret_cast<Funcion>(::dlsym(RTLD_NEXT, nombre));
}

} // namespace

void fallarSincronizacion(int error)
{
    errorFijado = error;
}

// Defined in the executable, these come before the C library's for every caller in the process,
// the launcher's libraries included.
extern "C" int fdatasync(int fd)
{
    if (const int error = errorFijado.load()) {
        errno = error;
        return -1;
    }
    static const auto real = siguiente<int (*)(int)>("fdatasync");
    return real(fd);
}

extern "C" int fsync(int fd)
{
    if (const int error = errorFijado.load()) {
        errno = error;
        return -1;
    }
    static const auto real = siguiente<int (*)(int)>("fsync");
    return real(fd);
}
