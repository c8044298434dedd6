// Work that the window's first frame does not need waits for it: `accion` runs once, on the
// GUI thread, after `ventana` has shown its first frame, or after `esperaMaximaMs` when no
// frame has come by then (a window nobody sees draws nothing).
#pragma once

#include <QStringList>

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

// Loads now the plugin libraries of the QML modules `modulos` ("QtQuick.Controls.Basic"), which
// the engine would load when it first reads an import of them; it then finds them loaded (Qt
// keeps one copy of a library per file). At start, before the graphics warm-up
// (platform/graphics_warmup.h), so that reading the window's imports meanwhile does not wait for
// the driver's load.
void cargarPluginsQml(const QStringList &modulos);
