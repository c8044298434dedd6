// Work that the window's first frame does not need waits for it: `accion` runs once, on the
// GUI thread, after `ventana` has shown its first frame, or after `esperaMaximaMs` when no
// frame has come by then (a window nobody sees draws nothing).
#pragma once

#include <functional>

class QQuickWindow;

inline constexpr int kEsperaPrimerCuadroMs = 3000;

void trasPrimerCuadro(QQuickWindow *ventana, std::function<void()> accion,
                      int esperaMaximaMs = kEsperaPrimerCuadroMs);
