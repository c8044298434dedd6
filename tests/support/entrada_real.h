// Real input for window tests on the private display (see private_display.h): the pointer and
// keys through xdotool, waits for frames, and look-ups in the visual tree.
#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <functional>

// The first item below `raiz` in the visual tree for which `cumple` holds, or the first named
// `nombre`: Repeater delegates and popup contents hang only there, not in the object tree.
QQuickItem *buscarVisual(QQuickItem *raiz, const std::function<bool(QQuickItem *)> &cumple);
QQuickItem *buscarVisual(QQuickItem *raiz, const QString &nombre);

// Runs xdotool with these arguments and waits for it in wall-clock time (15 s). Returns what
// went wrong, or an empty text.
QString ejecutarXdotool(const QStringList &args);

// The xdotool arguments of a left click in the middle of `destino`: the pointer moves there,
// rests a moment and presses.
QStringList clicXdotool(const QQuickItem *destino);

// Waits (15 s at most, wall clock) until the window has prepared two more frames: a page or a
// dialog just shown places its items when it is polished for a frame. False when it did not.
bool dibujado(QQuickWindow *ventana);

class QQmlApplicationEngine;

// Loads the launcher's main window (module Velkarn, imported by the test program) on `motor`
// with the back-end objects as the launcher's context properties, opening page `pestana` with
// the interface language `idioma` (empty: the settings' own). Returns the window, or null.
QQuickWindow *cargarVentanaLanzador(QQmlApplicationEngine &motor, QObject *lanzador, QObject *installer,
                                    QObject *modeloMods, QObject *mando, int pestana, const QString &idioma);
