// The Graphics page's frame until the page itself lands: it takes what the main window gives it
// and declares the signals the window handles.
import QtQuick

Item {
    property var ajustes
    property var tarjetas: []
    property var pantalla: ({})
    property bool gpuPerdida: false
    property real escalaAuto: 2
}
