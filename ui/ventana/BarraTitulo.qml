// The title bar: a drag surface that moves the window, with minimise and close at its right end.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Velkarn

Item {
    id: barra

    required property Window ventana

    height: 40

    DragHandler {
        target: null
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        onActiveChanged: if (active) barra.ventana.startSystemMove()
    }

    Row {
        anchors.right: parent.right
        height: parent.height

        Repeater {
            model: ["minimizar", "cerrar"]
            delegate: AbstractButton {
                id: boton
                required property string modelData
                required property int index
                objectName: modelData
                width: 48
                height: barra.height
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: Tema.t(modelData)
                background: Rectangle {
                    color: !boton.hovered ? "transparent" : boton.index === 0 ? "#1fffffff" : "#c42b1c"
                }
                contentItem: Item {
                    Shape {
                        anchors.centerIn: parent
                        width: 12
                        height: 12
                        ShapePath {
                            strokeColor: "#dfe2e8"
                            strokeWidth: 1.2
                            fillColor: "transparent"
                            PathSvg {
                                path: boton.index === 0 ? "M 0 6 L 12 6" : "M 0 0 L 12 12 M 12 0 L 0 12"
                            }
                        }
                    }
                }
                onClicked: index === 0 ? barra.ventana.showMinimized() : barra.ventana.close()
            }
        }
    }
}
