// The Other page's frame until the page itself lands: it takes what the main window gives it
// and declares the signals the window handles.
import QtQuick

Item {
    property var ajustes
    property var idiomasJuego: []

    signal restablecer()
    signal aviso(string t)
    signal ponerPortada(string r)
    signal quitarPortada()
}
