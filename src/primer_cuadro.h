// Work that the window's first frame does not need waits for it: `accion` runs once, on the
// GUI thread, after `ventana` has shown its first frame, or after `esperaMaximaMs` when no
// frame has come by then (a window nobody sees draws nothing).
#pragma once

#include <functional>

class QQuickWindow;

inline constexpr int kEsperaPrimerCuadroMs = 3000;

void trasPrimerCuadro(QQuickWindow *ventana, std::function<void()> accion,
                      int esperaMaximaMs = kEsperaPrimerCuadroMs);

// The start-up measurement (bench/arranque): prints "first-frame-epoch-ms <ms> rss-kb <KiB>" on
// standard error when `ventana` has swapped its first frame (the wall clock and the resident
// memory at that moment, taken on the thread that swapped it, before any work queued behind the
// frame runs), then quits the application.
void informarPrimerCuadro(QQuickWindow *ventana);
