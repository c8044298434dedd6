#include "pila_fallo.h"

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kSenales[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMarcos = 128;
constexpr size_t kPilaAlterna = 64 * 1024;

// Only async-signal-safe calls from here on: write(2), backtrace() (warmed up beforehand, so
// it does not load libgcc on a corrupt heap) and backtrace_symbols_fd().
void escribir(const char *texto)
{
    ssize_t r = ::write(STDERR_FILENO, texto, std::strlen(texto));
    (void)r;
}

void escribirNumero(long n)
{
    char cifras[24];
    int i = sizeof cifras;
    const bool negativo = n < 0;
    unsigned long u = negativo ? 0UL - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    cifras[--i] = '\0';
    do {
        cifras[--i] = char('0' + u % 10);
        u /= 10;
    } while (u != 0 && i > 1);
    if (negativo)
        cifras[--i] = '-';
    escribir(cifras + i);
}

void alFallar(int senal, siginfo_t *, void *)
{
    escribir("\n=== fatal signal ");
    escribirNumero(senal);
    escribir(" (");
    escribir(sigabbrev_np(senal) ? sigabbrev_np(senal) : "?");
    escribir(") in thread ");
    escribirNumero(static_cast<long>(::syscall(SYS_gettid)));
    escribir(", its stack: ===\n");
    void *marcos[kMarcos];
    const int n = ::backtrace(marcos, kMarcos);
    ::backtrace_symbols_fd(marcos, n, STDERR_FILENO);
    escribir("=== end of stack ===\n");
    // SA_RESETHAND put the default action back: a fault returns to the faulting instruction and
    // dies there (a core file points at it); an abort is raised again.
    if (senal == SIGABRT)
        ::raise(senal);
}

} // namespace

void mostrarPilaAlFallar()
{
    static bool hecho = false;
    if (hecho)
        return;
    hecho = true;

    void *calentar[2];
    (void)::backtrace(calentar, 2);

    // A stack overflow on the main thread leaves no stack to print on: there the handler runs on
    // one of its own (other threads print on theirs).
    void *pila = ::mmap(nullptr, kPilaAlterna, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    int alterna = 0;
    if (pila != MAP_FAILED) {
        stack_t ss{};
        ss.ss_sp = pila;
        ss.ss_size = kPilaAlterna;
        if (::sigaltstack(&ss, nullptr) == 0)
            alterna = SA_ONSTACK;
    }

    struct sigaction accion {};
    accion.sa_sigaction = alFallar;
    accion.sa_flags = SA_SIGINFO | SA_RESETHAND | alterna;
    sigemptyset(&accion.sa_mask);
    for (const int senal : kSenales)
        ::sigaction(senal, &accion, nullptr);
}
