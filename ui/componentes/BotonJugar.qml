// The Play button: a blade (a rectangle with its top-right corner cut off) in a diagonal
// crimson gradient with a breathing glow behind it. While the game runs it turns into a
// quiet graphite plate with a pulsing green dot.
import QtQuick
import QtQuick.Controls.Basic
import Velkarn

AbstractButton {
    id: boton

    property bool jugando: false
    property bool listo: true

    readonly property int corte: 18
    // The gradient's two colours for the current state.
    readonly property var degradado: jugando ? [Tema.panelClaro, Tema.campo]
                                   : !enabled ? ["#2a2c32", "#1d1f24"]
                                   : pressed ? ["#a3211a", "#6e140f"]
                                   : hovered ? ["#ff4a36", "#c42619"]
                                   : ["#e0352a", "#a51d15"]
    readonly property bool brilla: enabled && !jugando

    implicitWidth: 300
    implicitHeight: 64
    enabled: listo || jugando
    hoverEnabled: true
    scale: pressed ? 0.985 : 1

    Behavior on scale { NumberAnimation { duration: 90 } }

    background: Item {
        Resplandor {
            objectName: "brillo"
            anchors.fill: parent
            visible: boton.brilla
            respira: boton.brilla && boton.visible && Tema.animaciones
        }

        Hoja {
            objectName: "hoja"
            anchors.fill: parent
            corte: boton.corte
            desde: boton.degradado[0]
            hasta: boton.degradado[1]
            contorno: boton.jugando ? Tema.bordeClaro : "transparent"
        }

        Rectangle {
            objectName: "lineaInferior"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 2
            visible: boton.brilla
            color: "#40ffffff"
        }
    }

    contentItem: Item {
        // What the text draws within its box: its advance ends in a letter spacing and the last
        // glyph's side bearing, empty on screen, so the row (triangle first) is centred on what
        // it draws instead: shifted by half that empty end.
        TextMetrics {
            id: medida
            font: textoBoton.font
            text: textoBoton.text
        }

        Row {
            anchors.centerIn: parent
            // (The metrics' tight box still holds the spacing after the last letter.)
            anchors.horizontalCenterOffset: (textoBoton.width - medida.tightBoundingRect.x
                                             - medida.tightBoundingRect.width
                                             + textoBoton.font.letterSpacing) / 2
            spacing: 16

            Triangulo {
                objectName: "triangulo"
                anchors.verticalCenter: parent.verticalCenter
                visible: !boton.jugando
                relleno: boton.enabled ? "#ffffff" : "#80ffffff"
            }

            Rectangle {
                id: puntoJuego
                objectName: "punto"
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                radius: 5
                color: Tema.bien
                visible: boton.jugando

                // Pulses while the game runs, unless the game has the player's attention.
                SequentialAnimation on opacity {
                    running: boton.jugando && boton.visible && boton.Window.active && Tema.animaciones
                    loops: Animation.Infinite
                    onRunningChanged: if (!running) puntoJuego.opacity = 1
                    NumberAnimation { from: 1.0; to: 0.3; duration: 700 }
                    NumberAnimation { from: 0.3; to: 1.0; duration: 700 }
                }
            }

            Text {
                id: textoBoton
                objectName: "texto"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: boton.text
                font.family: Tema.fuenteTitulo
                font.weight: Font.Black
                font.pixelSize: boton.jugando ? 18 : 24
                font.letterSpacing: boton.jugando ? 3 : 6
                color: boton.jugando ? Tema.texto : boton.enabled ? "#ffffff" : "#90ffffff"
            }
        }
    }

    // The glow: a light-red plate inset by 6 and blurred, breathing while the button waits.
    component Resplandor: Item {
        id: resplandor

        property bool respira: false

        opacity: 0.25

        SequentialAnimation {
            running: resplandor.respira
            loops: Animation.Infinite
            NumberAnimation {
                target: resplandor; property: "opacity"
                from: 0.25; to: 0.6; duration: 1800; easing.type: Easing.InOutSine
            }
            NumberAnimation {
                target: resplandor; property: "opacity"
                from: 0.6; to: 0.25; duration: 1800; easing.type: Easing.InOutSine
            }
        }

        // Blurred once (as FastBlur blurs it, see placa_difusa.h): the breathing changes only
        // the opacity above it.
        PlacaDifusa {
            anchors.fill: parent
            anchors.margins: 6
            color: Tema.rojoClaro
            radio: 40
        }
    }

    // The blade: the rectangle with its top-right corner cut off, in a diagonal gradient, in vertex
    // colours. Its outline, shown only while the game runs, comes with Qt Quick's shapes, which the
    // window's first frame then need not load.
    component Hoja: Item {
        id: hoja

        property real corte: 18
        property color desde
        property color hasta
        property color contorno: "transparent"
        readonly property var puntos: [Qt.point(0, 0), Qt.point(width - corte, 0), Qt.point(width, corte),
                                       Qt.point(width, height), Qt.point(0, height)]

        PoligonoDegradado {
            anchors.fill: parent
            puntos: hoja.puntos
            desde: Qt.point(0, 0)
            hasta: Qt.point(hoja.width, hoja.height)
            paradas: [[0, hoja.desde], [1, hoja.hasta]]
        }

        Loader {
            anchors.fill: parent
            active: hoja.contorno.a > 0
            source: "ContornoHoja.qml"
            onLoaded: {
                item.puntos = Qt.binding(() => hoja.puntos);
                item.color = Qt.binding(() => hoja.contorno);
            }
        }
    }

    // The play triangle, 16×18.
    component Triangulo: PoligonoDegradado {
        id: triangulo

        property color relleno: "#ffffff"

        width: 16
        height: 18
        puntos: [Qt.point(16, 9), Qt.point(0, 18), Qt.point(0, 0)]
        paradas: [[0, triangulo.relleno]]
    }
}
