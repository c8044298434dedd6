// The title bar: a drag surface that moves the window, with minimise and close at its right end.
import QtQuick
import QtQuick.Controls.Basic
import Velkarn

Item {
    id: barra

    required property Window ventana

    height: 40

    // The quad a straight stroke of width `ancho` from (x1, y1) to (x2, y2) covers, square ends
    // reaching half the width past each end point (as Qt's stroker draws a line).
    function trazo(linea, ancho) {
        const dx = linea[2] - linea[0], dy = linea[3] - linea[1];
        const largo = Math.hypot(dx, dy);
        const ax = dx / largo * ancho / 2, ay = dy / largo * ancho / 2;
        return [Qt.point(linea[0] - ax - ay, linea[1] - ay + ax), Qt.point(linea[2] + ax - ay, linea[3] + ay + ax),
                Qt.point(linea[2] + ax + ay, linea[3] + ay - ax), Qt.point(linea[0] - ax + ay, linea[1] - ay - ax)];
    }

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
                    // The glyph: a dash, or a cross of two strokes, 1.2 wide in a 12×12 box.
                    Item {
                        anchors.centerIn: parent
                        width: 12
                        height: 12

                        Repeater {
                            model: boton.index === 0 ? [[0, 6, 12, 6]] : [[0, 0, 12, 12], [12, 0, 0, 12]]
                            delegate: PoligonoDegradado {
                                required property var modelData
                                anchors.fill: parent
                                puntos: barra.trazo(modelData, 1.2)
                                paradas: [[0, "#dfe2e8"]]
                            }
                        }
                    }
                }
                onClicked: index === 0 ? barra.ventana.showMinimized() : barra.ventana.close()
            }
        }
    }
}
