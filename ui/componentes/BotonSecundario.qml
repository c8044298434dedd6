// The secondary button: a small graphite plate with a crimson hover; `peligro` gives the
// red danger style for destructive actions.
import QtQuick
import QtQuick.Controls.Basic
import Velkarn

AbstractButton {
    id: boton

    property bool peligro: false

    implicitWidth: Math.max(88, implicitContentWidth + 30)
    implicitHeight: 36
    hoverEnabled: true
    opacity: enabled ? 1 : 0.4

    contentItem: Text {
        objectName: "etiqueta"
        text: boton.text
        textFormat: Text.PlainText
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: boton.hovered ? "#ffffff" : boton.peligro ? Tema.mal : Tema.texto
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight

        Behavior on color { ColorAnimation { duration: 120 } }
    }

    background: Rectangle {
        objectName: "fondo"
        radius: 6
        border.width: 1
        border.color: boton.hovered ? (boton.peligro ? Tema.mal : Tema.oro) : Tema.bordeClaro
        color: boton.pressed ? Tema.oroOscuro
             : boton.hovered ? (boton.peligro ? "#5a1812" : "#3a1714")
             : Tema.panelClaro

        Behavior on color { ColorAnimation { duration: 120 } }
        Behavior on border.color { ColorAnimation { duration: 120 } }
    }
}
