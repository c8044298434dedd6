// The home page: the cover image (or the crimson blades without one), the title column with the
// Play button and the game-language pills, and the four summary cards.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import "../reglas/Juego.js" as Juego
import Velkarn

Item {
    id: inicio

    property var ajustes
    property var idiomasJuego: []
    property var pantalla: ({})
    property bool listo: false
    property bool jugando: false
    property bool recorte: false
    property bool mostrarPgo: false
    property real escala: 2

    signal jugarPedido()
    signal paginaPedida(int indice)

    clip: true

    // The layers below are made from the window's second frame on.
    TrasPrimerCuadro { id: primerCuadro }

    // 1. The cover image. Drawn once into a layer of its own (again only when the cover or its
    // settings change), so that a frame under the moving embers costs one texture.
    Item {
        id: capaPortada
        anchors.fill: parent
        visible: portada.status === Image.Ready
        opacity: visible ? 1 : 0
        layer.enabled: visible && primerCuadro.pasado

        Behavior on opacity { NumberAnimation { duration: 600; easing.type: Easing.OutCubic } }

        Image {
            id: portada
            objectName: "portada"
            visible: false
            asynchronous: true
            cache: false
            smooth: true
            mipmap: true
            source: inicio.ajustes && inicio.ajustes.portada ? lanzador.urlDesdeRuta(inicio.ajustes.portada) : ""

            readonly property real escala: implicitWidth <= 0 || implicitHeight <= 0 ? 1
                : inicio.recorte ? inicio.height * 0.95 / implicitHeight
                : Math.max(inicio.width / implicitWidth, inicio.height / implicitHeight)
            readonly property real foco: inicio.ajustes ? inicio.ajustes.portadaFoco : 0.55
            readonly property real sobra: Math.max(0, height - inicio.height)

            width: implicitWidth * escala
            height: implicitHeight * escala
            x: inicio.recorte ? inicio.width * 0.72 - width / 2 : (inicio.width - width) / 2
            y: inicio.recorte ? inicio.height * 0.62 * foco : -sobra + foco * (sobra + inicio.height * 0.4)
        }

        // The mask, and a cut-out figure's brightness and glow: made once a cover has loaded.
        Loader {
            anchors.fill: parent
            active: portada.status === Image.Ready
            source: "../componentes/EfectosPortada.qml"
            onLoaded: {
                item.portada = portada;
                item.recorte = Qt.binding(() => inicio.recorte);
                item.brillo = Qt.binding(() => inicio.ajustes ? inicio.ajustes.portadaBrillo : 0.85);
            }
        }

        Rectangle {
            anchors.fill: parent
            visible: !inicio.recorte
            color: Tema.fondo
            opacity: 1 - (inicio.ajustes ? inicio.ajustes.portadaBrillo : 0.85)
        }

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#f00b0c0f" }
                GradientStop { position: 0.45; color: "#a00b0c0f" }
                GradientStop { position: 1; color: "#100b0c0f" }
            }
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "#600b0c0f" }
                GradientStop { position: 0.30; color: "#000b0c0f" }
                GradientStop { position: 0.62; color: "#300b0c0f" }
                GradientStop { position: 1; color: "#f80b0c0f" }
            }
        }
    }

    // 2. Without a cover: a faint omega, drawn once into a layer of its own, behind two crimson
    // blades in vertex colours: under the moving embers a frame samples no texture for them.
    Item {
        objectName: "cuchillas"
        anchors.fill: parent
        visible: portada.status !== Image.Ready

        // The layer on whole pixels, the glyph where it always was within it: a layer at a
        // fraction of a pixel would shift the glyph's edges.
        Item {
            id: marcoOmega
            readonly property real ox: parent.width - 40 - omega.width
            readonly property real oy: (parent.height - omega.height) / 2 - 50
            x: Math.floor(ox)
            y: Math.floor(oy)
            width: Math.ceil(omega.width) + 1
            height: Math.ceil(omega.height) + 1
            layer.enabled: parent.visible && primerCuadro.pasado

            Text {
                id: omega
                x: marcoOmega.ox - marcoOmega.x
                y: marcoOmega.oy - marcoOmega.y
                text: "\u03A9"
                color: "#0cffffff"
                font.pixelSize: 420
                font.family: Tema.fuenteTitulo
                font.weight: Font.Black
            }
        }

        Item {
            anchors.fill: parent
            opacity: 0.85

            PoligonoDegradado {
                anchors.fill: parent
                desde: Qt.point(inicio.width * 0.55, 0)
                hasta: Qt.point(inicio.width, inicio.height)
                paradas: [[0, "#00c62a20"], [0.5, "#55c62a20"], [1, "#10c62a20"]]
                puntos: [Qt.point(inicio.width * 0.62, 0), Qt.point(inicio.width * 0.80, 0),
                         Qt.point(inicio.width * 0.52, inicio.height), Qt.point(inicio.width * 0.40, inicio.height)]
            }
            PoligonoDegradado {
                anchors.fill: parent
                desde: Qt.point(inicio.width * 0.80, 0)
                hasta: Qt.point(inicio.width, inicio.height)
                paradas: [[0, "#00c62a20"], [0.6, "#33c62a20"], [1, "#00c62a20"]]
                puntos: [Qt.point(inicio.width * 0.86, 0), Qt.point(inicio.width * 0.92, 0),
                         Qt.point(inicio.width * 0.68, inicio.height), Qt.point(inicio.width * 0.62, inicio.height)]
            }
        }
    }

    // 3. The text column. Its parts are each drawn once into a layer of their own, all but the Play
    // button, whose glow breathes: an idle frame under the embers costs their textures, not their
    // text.
    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 56
        anchors.rightMargin: 56
        anchors.bottomMargin: 44
        spacing: 0

        RowLayout {
            spacing: 12
            layer.enabled: primerCuadro.pasado
            Rectangle { width: 28; height: 3; color: Tema.oro }
            Text {
                text: Tema.t("plataforma")
                color: Tema.oroClaro
                font.pixelSize: 12
                font.bold: true
                font.letterSpacing: 4
            }
        }

        // The title and its shadow, drawn once into a layer with room for the shadow, which reaches
        // past the text's box by the blur's radius; the layout sees the text's box alone.
        Item {
            Layout.topMargin: 8 - 12
            Layout.leftMargin: -12
            Layout.bottomMargin: -12
            implicitWidth: titulo.implicitWidth + 24
            implicitHeight: titulo.implicitHeight + 24
            layer.enabled: primerCuadro.pasado

            Text {
                id: titulo
                x: 12
                y: 12
                text: "KALDRITH"
                color: "white"
                font.pixelSize: 82
                font.family: Tema.fuenteTitulo
                font.weight: Font.Black
                font.letterSpacing: -1

                // Blurred once, in C++: Qt5Compat's DropShadow would cost the start a tenth of its time.
                SombraTexto {
                    z: -1
                    anchors.fill: parent
                    texto: titulo.text
                    fuente: titulo.font
                    color: "#99000000"
                    radio: 12
                    desplazamiento: Qt.point(0, 4)
                }
            }
        }

        Text {
            Layout.maximumWidth: 520
            Layout.fillWidth: true
            text: Tema.t("lema")
            color: Tema.textoSuave
            font.pixelSize: 16
            wrapMode: Text.Wrap
            layer.enabled: primerCuadro.pasado
        }

        RowLayout {
            Layout.topMargin: 30
            spacing: 18

            BotonJugar {
                objectName: "botonJugar"
                Layout.preferredWidth: 290
                listo: inicio.listo
                jugando: inicio.jugando
                text: inicio.jugando ? Tema.t("jugando") : Tema.t("jugar")
                onClicked: if (!inicio.jugando) inicio.jugarPedido()
            }

            ColumnLayout {
                visible: inicio.idiomasJuego.length > 0
                spacing: 8
                layer.enabled: visible && primerCuadro.pasado

                Text {
                    text: Tema.t("cardIdioma")
                    color: Tema.textoTenue
                    font.pixelSize: 11
                    font.bold: true
                    font.letterSpacing: 2
                }

                Flow {
                    Layout.preferredWidth: 420
                    spacing: 6

                    Repeater {
                        model: inicio.idiomasJuego
                        delegate: AbstractButton {
                            id: pastilla
                            required property var modelData
                            readonly property bool elegida: inicio.ajustes && modelData.language === inicio.ajustes.textoJuego
                            objectName: "pastilla_" + modelData.language
                            width: etiquetaPastilla.implicitWidth + 26
                            height: 32
                            hoverEnabled: true
                            background: Rectangle {
                                radius: height / 2
                                color: pastilla.elegida ? "#3a1714" : pastilla.hovered ? Tema.panelClaro : "#a0121419"
                                border.color: pastilla.elegida ? Tema.oro : Tema.bordeClaro
                            }
                            contentItem: Text {
                                id: etiquetaPastilla
                                text: String(pastilla.modelData.label).split(" \u2014 ")[0]
                                textFormat: Text.PlainText
                                color: pastilla.elegida ? "white" : Tema.textoSuave
                                font.weight: pastilla.elegida ? Font.DemiBold : Font.Normal
                                font.pixelSize: 13
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            onClicked: inicio.ajustes.textoJuego = modelData.language
                            // The label comes from the checkout: shown as plain text, like every text
                            // from outside (the attached tool tip would take it for rich text).
                            ToolTip {
                                id: consejo
                                visible: pastilla.hovered
                                delay: 500
                                text: pastilla.modelData.label
                                contentItem: Text {
                                    text: consejo.text
                                    textFormat: Text.PlainText
                                    font: consejo.font
                                    wrapMode: Text.Wrap
                                    color: consejo.palette.toolTipText
                                }
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.topMargin: 16
            spacing: 14
            layer.enabled: primerCuadro.pasado

            Text {
                text: Tema.t("pistaF1")
                color: Tema.textoSuave
                font.pixelSize: 13
            }
            Text {
                visible: inicio.mostrarPgo
                text: "\u25B2  " + Tema.t("pgoRecomendado")
                color: zonaPgo.containsMouse ? Tema.oroClaro : Tema.oro
                font.pixelSize: 13
                activeFocusOnTab: visible
                Keys.onSpacePressed: inicio.paginaPedida(1)
                MouseArea {
                    id: zonaPgo
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: inicio.paginaPedida(1)
                }
            }
        }

        Row {
            id: filaTarjetas
            Layout.topMargin: 14
            Layout.fillWidth: true
            Layout.preferredHeight: 84
            spacing: 12
            layer.enabled: primerCuadro.pasado

            // The cards are made once; a change of what one shows updates its texts. (A model
            // of the cards' contents would make all four again at each change, and the stored
            // settings arrive after the first binding.)
            Repeater {
                model: inicio.ajustes ? 4 : 0
                delegate: Rectangle {
                    id: tarjeta
                    required property int index
                    readonly property var datos: inicio.tarjeta(index + 1)
                    readonly property bool lleva: datos.pagina >= 0
                    readonly property bool encima: zonaTarjeta.containsMouse && lleva
                    objectName: "tarjeta" + (index + 1)
                    width: (filaTarjetas.width - 3 * filaTarjetas.spacing) / 4
                    height: 84
                    radius: 10
                    color: encima ? "#e61c1f26" : "#c0121419"
                    border.color: encima ? Tema.bordeClaro : Tema.borde

                    activeFocusOnTab: lleva
                    Keys.onSpacePressed: inicio.paginaPedida(tarjeta.datos.pagina)

                    Behavior on color { ColorAnimation { duration: 120 } }

                    ColumnLayout {
                        anchors.fill: parent
                        anchors.margins: 14
                        anchors.leftMargin: 16
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: Tema.t(tarjeta.datos.titulo).toLocaleUpperCase(Qt.locale(Tema.idioma))
                            color: Tema.textoTenue
                            font.pixelSize: 11
                            font.bold: true
                            font.letterSpacing: 1.5
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 9
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "valor"
                            Layout.fillWidth: true
                            text: tarjeta.datos.valor
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 20
                            font.bold: true
                            // A long value shrinks on a narrow card before it is cut.
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 12
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "detalle"
                            Layout.fillWidth: true
                            text: tarjeta.datos.detalle
                            textFormat: Text.PlainText
                            color: Tema.textoSuave
                            font.pixelSize: 12
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 10
                            elide: Text.ElideRight
                        }
                    }

                    MouseArea {
                        id: zonaTarjeta
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: tarjeta.lleva ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: if (tarjeta.lleva) inicio.paginaPedida(tarjeta.datos.pagina)
                    }
                }
            }
        }
    }

    // Summary card `n` (1 to 4): its title key, value, detail and the page it leads to (-1: none).
    // Each card reads only what it shows.
    function tarjeta(n) {
        const s = inicio.ajustes;
        if (n === 1)
            return { titulo: "cardPerfil", valor: s ? Tema.t(Juego.perfilActual(s)) : "",
                     detalle: Juego.textoEscala(inicio.escala), pagina: 2 };
        if (n === 2) {
            const modo = s ? s.modoPantalla : "";
            const medida = modo === "ventana" ? s.ancho + "\u00D7" + s.alto
                : (inicio.pantalla.ancho || 0) + "\u00D7" + (inicio.pantalla.alto || 0);
            return { titulo: "cardImagen",
                     valor: Tema.t(modo === "sin_bordes" ? "sinBordes" : modo === "completa" ? "completa" : "ventana"),
                     detalle: medida + " \u00B7 " + (s ? s.aspecto : ""), pagina: 2 };
        }
        if (n === 3)
            return { titulo: "cardControles",
                     valor: mando.conectado ? Tema.t("cardMando") : Tema.t("cardTeclado"),
                     detalle: mando.conectado ? mando.nombre : Tema.t("cardTecladoDet"), pagina: 4 };
        const segundos = s ? s.segundosJugados : 0;
        return { titulo: "cardTiempo", valor: segundos > 0 ? Tema.duracion(segundos) : "\u2014",
                 detalle: s && s.ultimaSesion > 0 ? Tema.tf("ultimaSesion", Tema.duracion(s.ultimaSesion)) : Tema.t("sinJugar"),
                 pagina: -1 };
    }
}
