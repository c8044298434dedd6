// The window's frame rate: no faster than the screen shows frames.
//
// Where the buffer swap does not wait for the screen (a software renderer, no vsync, no
// compositor's frame timing), Qt Quick asks for each next frame on a 5 ms timer: while anything
// moves, about 200 frames a second, most of which the screen never shows. On a machine without a
// GPU that is the whole processor drawing embers. Qt reads the timer's interval from
// QT_QPA_UPDATE_IDLE_TIME once, at a window's first update request, so this runs after the
// application is made and before its first window shows. It sets a little under the primary
// screen's frame time, so that where the swap does wait for the screen it still sets the pace. An
// interval the player set is kept.
#pragma once

// The interval in milliseconds for a screen refreshing `hz` times a second (60 when unknown).
int intervaloCuadro(double hz);

// Sets QT_QPA_UPDATE_IDLE_TIME from the primary screen, unless it is set already.
void ajustarRitmoCuadros();
