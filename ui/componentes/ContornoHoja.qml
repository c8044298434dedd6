// The Play button blade's outline, drawn while the game runs; loaded then, with Qt Quick's shapes.
import QtQuick
import QtQuick.Shapes

Shape {
    id: contorno
    objectName: "contorno"

    // The blade's corners, in order; the outline closes at the first.
    property var puntos: []
    property color color: "transparent"

    antialiasing: true

    ShapePath {
        strokeWidth: 1
        strokeColor: contorno.color
        fillColor: "transparent"
        PathPolyline { path: contorno.puntos.length > 0 ? contorno.puntos.concat([contorno.puntos[0]]) : [] }
    }
}
