// The sidebar: the brand, one entry per page, and the status box with the running game's
// controls, the version and the update link.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velkarn

Rectangle {
    id: lateral

    required property Window ventana
    property int pagina: 0
    property bool listo: false
    // False until the installation's state has been read: no status is shown before it.
    property bool conocido: true
    property bool jugando: false
    property var actualizacion: null

    // The entry of the page shown: where the focus returns from a page.
    readonly property Item entradaActual: entradas.count > pagina ? entradas.itemAt(pagina) : null

    signal paginaElegida(int indice)
    signal actualizarPedido()

    // Label key and icon-font glyph of each page, in index order.
    readonly property var paginas: [
        { clave: "navInicio", glifo: "\uE80F" }, { clave: "pestInstalar", glifo: "\uE896" },
        { clave: "pestGrafico", glifo: "\uE7F4" }, { clave: "pestRendimiento", glifo: "\uEC4A" },
        { clave: "pestControles", glifo: "\uE7FC" }, { clave: "pestTrucos", glifo: "\uE945" },
        { clave: "pestOtros", glifo: "\uE713" }, { clave: "pestPartidas", glifo: "\uE74E" },
        { clave: "pestAccessibility", glifo: "\uE776" }, { clave: "pestMods", glifo: "\uE9D9" }
    ]

    width: 236
    color: Tema.lateral
    // Drawn once into a layer (again when something in it changes): under the moving embers a
    // frame costs one texture. Made from the window's second frame on, as the first frame's
    // offscreen pass would delay it.
    layer.enabled: primerCuadro.pasado

    TrasPrimerCuadro { id: primerCuadro }

    // The empty surface moves the window.
    DragHandler {
        target: null
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        onActiveChanged: if (active) lateral.ventana.startSystemMove()
    }

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Tema.borde
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        anchors.topMargin: 22
        spacing: 4

        RowLayout {
            spacing: 12
            Layout.bottomMargin: 26

            Rectangle {
                width: 40
                height: 40
                radius: 9
                gradient: Gradient {
                    GradientStop { position: 0; color: "#e0352a" }
                    GradientStop { position: 1; color: "#7a1610" }
                }
                Text {
                    anchors.centerIn: parent
                    text: "\u03A9"
                    color: "white"
                    font.pixelSize: 24
                    font.family: Tema.fuenteTitulo
                    font.weight: Font.Black
                }
            }
            Column {
                Text {
                    text: "KALDRITH"
                    color: "white"
                    font.pixelSize: 16
                    font.weight: Font.Black
                    font.letterSpacing: 1.5
                }
                Text {
                    text: Tema.t("subtitulo")
                    color: Tema.oroClaro
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    font.letterSpacing: 3
                }
            }
        }

        Repeater {
            id: entradas
            model: lateral.paginas
            delegate: NavItem {
                required property var modelData
                required property int index
                objectName: "nav" + index
                Layout.fillWidth: true
                text: Tema.t(modelData.clave)
                glyph: modelData.glifo
                active: lateral.pagina === index
                onClicked: lateral.paginaElegida(index)
            }
        }

        Item { Layout.fillHeight: true }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: estado.implicitHeight + 24
            radius: 8
            color: Tema.fondoAlto
            border.color: Tema.borde

            ColumnLayout {
                id: estado
                anchors.fill: parent
                anchors.margins: 12
                spacing: 6

                RowLayout {
                    spacing: 8
                    Rectangle {
                        id: punto
                        width: 8
                        height: 8
                        radius: 4
                        color: lateral.jugando || lateral.listo ? Tema.bien
                             : lateral.conocido ? Tema.aviso : Tema.textoTenue
                        // Pulses while the game runs, unless the game has the player's attention.
                        SequentialAnimation on opacity {
                            running: lateral.jugando && punto.Window.active && Tema.animaciones
                            loops: Animation.Infinite
                            onRunningChanged: if (!running) punto.opacity = 1
                            NumberAnimation { to: 0.3; duration: 700 }
                            NumberAnimation { to: 1.0; duration: 700 }
                        }
                    }
                    Text {
                        objectName: "estadoLateral"
                        text: lateral.jugando ? Tema.t("jugandoEstado")
                            : lateral.listo ? Tema.t("listo")
                            : lateral.conocido ? Tema.t("noInstalado") : ""
                        color: Tema.texto
                        font.pixelSize: 13
                    }
                }

                Text {
                    objectName: "cerrarJuego"
                    visible: lateral.jugando
                    text: Tema.t("cerrarJuego")
                    color: zonaCerrar.containsMouse ? Tema.rojoClaro : Tema.textoSuave
                    font.underline: zonaCerrar.containsMouse
                    font.pixelSize: 12
                    activeFocusOnTab: visible
                    Keys.onSpacePressed: lanzador.detener()
                    MouseArea {
                        id: zonaCerrar
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: lanzador.detener()
                    }
                }

                Text {
                    textFormat: Text.PlainText
                    text: "v" + Qt.application.version
                    color: Tema.textoTenue
                    font.pixelSize: 11
                }

                Text {
                    objectName: "enlaceActualizar"
                    visible: !!lateral.actualizacion
                    text: "\u2B06  " + Tema.tf("actualizarA", lateral.actualizacion ? lateral.actualizacion.version : "")
                    textFormat: Text.PlainText
                    color: zonaActualizar.containsMouse ? Tema.oroClaro : Tema.oro
                    font.underline: zonaActualizar.containsMouse
                    font.pixelSize: 12
                    activeFocusOnTab: visible
                    Keys.onSpacePressed: lateral.actualizarPedido()
                    MouseArea {
                        id: zonaActualizar
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: lateral.actualizarPedido()
                    }
                }
            }
        }
    }
}
