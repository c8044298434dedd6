// A sidebar entry: the page's glyph (where the icon font exists) and its label; the active
// entry is lifted and marked by an accent bar at its left edge.
import QtQuick
import QtQuick.Controls.Basic
import Velkarn

AbstractButton {
    id: entrada

    // A code point of the icon font.
    property string glyph
    property bool active: false

    implicitWidth: leftPadding + implicitContentWidth + rightPadding
    implicitHeight: 44
    leftPadding: 16
    rightPadding: 16
    hoverEnabled: true

    background: Rectangle {
        radius: 6
        color: entrada.active ? Tema.panelClaro : entrada.hovered ? "#14ffffff" : "transparent"

        Behavior on color { ColorAnimation { duration: 120 } }

        Rectangle {
            objectName: "barra"
            anchors.verticalCenter: parent.verticalCenter
            width: 3
            height: parent.height - 16
            visible: entrada.active
            color: Tema.oro
        }
    }

    contentItem: Row {
        spacing: 14

        Text {
            objectName: "glifo"
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            visible: Tema.hayIconos
            width: 18
            horizontalAlignment: Text.AlignHCenter
            text: entrada.glyph
            font.family: Tema.fuenteIconos
            font.pixelSize: 16
            color: entrada.active ? Tema.oroClaro : entrada.hovered ? Tema.texto : Tema.textoTenue
        }

        Text {
            objectName: "etiqueta"
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: entrada.text
            font.pixelSize: 14
            font.weight: entrada.active ? Font.DemiBold : Font.Normal
            color: entrada.active ? "#ffffff" : entrada.hovered ? Tema.texto : Tema.textoSuave
        }
    }
}
