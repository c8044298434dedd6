// A keycap showing a key's name.
import QtQuick
import Velkarn

Item {
    id: tecla

    property string texto

    implicitWidth: Math.max(30, etiqueta.implicitWidth + 16)
    implicitHeight: 28

    Rectangle {
        anchors.fill: parent
        radius: 4
        border.width: 1
        border.color: Tema.bordeClaro
        gradient: Gradient {
            GradientStop { position: 0; color: "#262a32" }
            GradientStop { position: 1; color: "#181b21" }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 1
        height: 3
        radius: 2
        color: "#08090b"
    }

    Text {
        id: etiqueta
        textFormat: Text.PlainText

        objectName: "etiqueta"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -1
        text: tecla.texto
        color: Tema.oroClaro
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
}
