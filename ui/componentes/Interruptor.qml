// The switch: a pill without a label, anchored to its parent's right edge.
import QtQuick
import QtQuick.Controls.Basic
import Velkarn

Switch {
    id: interruptor

    anchors.right: parent ? parent.right : undefined
    implicitWidth: 46
    implicitHeight: 24
    padding: 0
    spacing: 0

    indicator: Rectangle {
        objectName: "pildora"
        width: 46
        height: 24
        radius: 12
        color: interruptor.checked ? Tema.oro : Tema.campo
        border.width: 1
        border.color: interruptor.checked ? Tema.oro
                    : interruptor.hovered ? Tema.bordeClaro : Tema.borde

        Behavior on color { ColorAnimation { duration: 140 } }
        Behavior on border.color { ColorAnimation { duration: 140 } }

        Rectangle {
            objectName: "perilla"
            width: 18
            height: 18
            radius: 9
            y: 3
            x: interruptor.checked ? parent.width - width - 3 : 3
            color: interruptor.checked ? "#ffffff" : Tema.textoSuave

            Behavior on x { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
        }
    }

    contentItem: Item {}
}
