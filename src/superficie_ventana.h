// The window's surface: colour only, without the depth and stencil buffers Qt Quick asks for.
//
// By default Qt Quick draws its opaque items front to back against a depth buffer, so that
// hidden pixels are not shaded, and clips rotated items through a stencil buffer. The launcher's
// picture is mostly blended, the background behind the sidebar is clipped away already, and it
// clips no rotated item; under a software renderer, clearing and testing the two buffers on every
// pixel of every frame costs about a sixth of an idle frame under the embers. Without them the
// scene is drawn back to front, the same picture. A clip inside a rotated item would need the
// stencil buffer back.
#pragma once

class QQmlApplicationEngine;

// Asks for windows without depth and stencil buffers, and makes the windows `motor` loads
// draw without depth testing. Call it before the engine loads its first window.
void ventanaSinProfundidad(QQmlApplicationEngine &motor);
