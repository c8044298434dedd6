// Work that the window's first frame does not need waits for it: `accion` runs once, on the
// GUI thread, after `ventana` has shown its first frame.
#pragma once

#include <functional>

class QQuickWindow;

void trasPrimerCuadro(QQuickWindow *ventana, std::function<void()> accion);
