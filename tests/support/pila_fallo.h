#pragma once

// On a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) the crashing thread's stack goes to
// standard error before the process dies as it would have: a fault that shows once in many
// runs, on a machine without a debugger, leaves where it happened. Frames are printed as
// "library(symbol+offset) [address]"; addr2line on the library resolves the rest.
// Qt Quick Test's main installs no handler of its own, so the QML test executable calls this
// at its start. Once per process; later calls do nothing.
void mostrarPilaAlFallar();
