// The focus ring: the window's one mark of the item the keyboard or the controller acts on,
// drawn around it in the accent colour above everything (dialogs included). It shows only while
// the last input came from a key or a controller; the pointer's use hides it.
import QtQuick
import Velkarn

Rectangle {
    // Room between the item's edge and the ring.
    property real holgura: 3

    objectName: "anilloFoco"
    x: Navegacion.marco.x - holgura
    y: Navegacion.marco.y - holgura
    width: Navegacion.marco.width + 2 * holgura
    height: Navegacion.marco.height + 2 * holgura
    radius: 8
    color: "transparent"
    border.width: 2
    border.color: Tema.oroClaro
    visible: Navegacion.teclado && Navegacion.hayFoco
}
