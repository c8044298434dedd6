// The Play button blade's outline (the rectangle with its top-right corner cut off), drawn while
// the game runs; loaded then, with Qt Quick's shapes.
import QtQuick
import QtQuick.Shapes

Shape {
    id: contorno
    objectName: "contorno"

    property real corte: 18
    property color color: "transparent"

    antialiasing: true

    ShapePath {
        strokeWidth: 1
        strokeColor: contorno.color
        fillColor: "transparent"
        startX: 0; startY: 0
        PathLine { x: contorno.width - contorno.corte; y: 0 }
        PathLine { x: contorno.width; y: contorno.corte }
        PathLine { x: contorno.width; y: contorno.height }
        PathLine { x: 0; y: contorno.height }
        PathLine { x: 0; y: 0 }
    }
}
