// The slider: a thin track filled in the accent gradient, a white handle and the position as
// a percentage of the range. `movido` is raised only when the player moves the handle.
import QtQuick
import QtQuick.Controls.Basic
import Velkarn

Slider {
    id: deslizador

    // round((value - from) / (to - from) × 100) followed by "%".
    readonly property string porcentaje: {
        const rango = to - from;
        const p = rango !== 0 ? Math.round((value - from) / rango * 100) : 0;
        return p + "%";
    }

    signal movido(real valor)

    width: parent ? parent.width : 290
    implicitWidth: 290
    implicitHeight: 30
    height: 30
    padding: 0
    rightPadding: 44

    onMoved: movido(value)

    background: Item {
        x: deslizador.leftPadding
        width: deslizador.availableWidth
        height: deslizador.height

        Rectangle {
            id: pista

            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 4
            radius: 2
            color: Tema.campo
            border.width: 1
            border.color: Tema.borde

            Rectangle {
                width: deslizador.visualPosition * parent.width
                height: parent.height
                radius: 2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Tema.oroOscuro }
                    GradientStop { position: 1; color: Tema.oroClaro }
                }
            }
        }
    }

    handle: Rectangle {
        objectName: "asa"
        x: deslizador.leftPadding + deslizador.visualPosition * (deslizador.availableWidth - width)
        y: (deslizador.height - height) / 2
        width: 18
        height: 18
        radius: 9
        color: "#ffffff"
        border.width: 3
        border.color: Tema.oro
        scale: deslizador.hovered || deslizador.pressed ? 1.12 : 1

        Behavior on scale { NumberAnimation { duration: 100 } }
    }

    Text {
        objectName: "porcentaje"
        textFormat: Text.PlainText
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        horizontalAlignment: Text.AlignRight
        text: deslizador.porcentaje
        color: Tema.oroClaro
        font.pixelSize: 13
        font.weight: Font.Medium
    }
}
