// The component gallery: every component of the module in each of its states, in the
// language given by `idioma`. Samples named "flotar…" are pictured hovered by the capture
// program. Used by the UI tests and by scripts/capture-gallery.sh.
import QtQuick
import Velkarn

Rectangle {
    id: galeria

    property string idioma: "en"

    function t(clave) { return Textos.texto(clave, idioma); }

    width: 1440
    height: 1010
    color: Tema.fondo
    Component.onCompleted: Tema.idioma = idioma
    onIdiomaChanged: Tema.idioma = idioma

    // A caption under a sample: the state it shows.
    component Rotulo: Text {
        color: Tema.textoTenue
        font.pixelSize: 11
        font.letterSpacing: 1
    }

    component Titulo: Text {
        color: Tema.oroClaro
        font.family: Tema.fuenteTitulo
        font.pixelSize: 13
        font.weight: Font.Bold
        font.letterSpacing: 3
    }

    component Muestra: Column {
        property string estado
        default property alias contenido: zona.data
        spacing: 8
        Item {
            id: zona
            width: childrenRect.width
            height: childrenRect.height
        }
        Rotulo { text: parent.estado }
    }

    Ascuas {
        anchors.fill: parent
        intensidad: 3
    }

    Row {
        x: 40
        y: 32
        spacing: 60

        // Left: the settings panel with rows, switches, drop-downs and sliders.
        Column {
            width: 720
            spacing: 14

            Titulo { text: "FILA · INTERRUPTOR · SELECTOR · DESLIZADOR" }

            Rectangle {
                width: parent.width
                height: filas.implicitHeight + 28
                radius: 12
                color: Tema.panel
                border.color: Tema.borde

                Column {
                    id: filas

                    x: 24
                    y: 14
                    width: parent.width - 38

                    Fila {
                        titulo: galeria.t("vsync") + "  ·  on"
                        descripcion: galeria.t("vsyncDesc")
                        Interruptor { checked: true }
                    }
                    Fila {
                        titulo: galeria.t("mostrarFps") + "  ·  off"
                        descripcion: galeria.t("mostrarFpsDesc")
                        Interruptor { checked: false }
                    }
                    Fila {
                        titulo: galeria.t("fxaa") + "  ·  off, hovered"
                        Interruptor { objectName: "flotarInterruptor"; checked: false }
                    }
                    Fila {
                        titulo: galeria.t("progresivo") + "  ·  disabled"
                        descripcion: galeria.t("progresivoDesc")
                        habilitada: false
                        Interruptor { checked: true }
                    }
                    Fila {
                        titulo: galeria.t("fpsLimite")
                        descripcion: galeria.t("fpsLimiteDesc").replace("%1", "60")
                        Selector {
                            valor: "60"
                            opciones: [
                                { texto: "30", valor: 30 },
                                { texto: "60", valor: 60 },
                                { texto: galeria.t("sinLimite"), valor: 0 }
                            ]
                        }
                    }
                    Fila {
                        titulo: galeria.t("aspecto") + "  ·  hovered"
                        Selector {
                            objectName: "flotarSelector"
                            valor: "16:9"
                            opciones: [
                                { texto: galeria.t("aspecto43"), valor: "4:3" },
                                { texto: galeria.t("aspecto169"), valor: "16:9" }
                            ]
                        }
                    }
                    Fila {
                        titulo: galeria.t("nitidez")
                        descripcion: galeria.t("nitidezDesc")
                        Deslizador { from: 0.3; to: 1; value: 0.85 }
                    }
                    Fila {
                        titulo: galeria.t("qteHoldRate") + "  ·  hovered"
                        Deslizador { objectName: "flotarDeslizador"; from: 0; to: 1; value: 0.4 }
                    }
                    Fila {
                        titulo: galeria.t("menuAudioVolume") + "  ·  disabled"
                        habilitada: false
                        Deslizador { from: 0; to: 1; value: 0.6 }
                    }
                    Fila {
                        id: filaAbierta

                        titulo: galeria.t("escalado") + "  ·  open"
                        descripcion: galeria.t("escaladoDesc")
                        separador: false
                        Selector {
                            id: abierto

                            valor: "fsr"
                            opciones: [
                                { texto: galeria.t("filtroFsr"), valor: "fsr", detalle: galeria.t("upNativoDesc") },
                                { texto: galeria.t("filtroBilineal"), valor: "bilineal" },
                                { texto: galeria.t("desactivado"), valor: "no" }
                            ]
                        }
                        // The list opens once the gallery sits in a window.
                        Timer {
                            interval: 50
                            running: true
                            onTriggered: abierto.popup.open()
                        }
                    }
                    // Room for the open list.
                    Item { width: 1; height: 150 }
                }
            }
        }

        // Right: buttons, the sidebar entries and the keycaps.
        Column {
            width: 580
            spacing: 14

            Titulo { text: "BOTONJUGAR" }
            Grid {
                columns: 2
                columnSpacing: 50
                rowSpacing: 34
                Muestra {
                    estado: "normal"
                    BotonJugar { width: 260; text: galeria.t("jugar") }
                }
                Muestra {
                    estado: "hovered"
                    BotonJugar { objectName: "flotarJugar"; width: 260; text: galeria.t("jugar") }
                }
                Muestra {
                    estado: "disabled (not ready)"
                    BotonJugar { width: 260; text: galeria.t("jugar"); listo: false }
                }
                Muestra {
                    estado: "playing"
                    BotonJugar { width: 260; text: galeria.t("jugando"); jugando: true; listo: false }
                }
            }

            Item { width: 1; height: 6 }
            Titulo { text: "BOTONSECUNDARIO" }
            Flow {
                width: parent.width
                spacing: 30
                Muestra {
                    estado: "normal"
                    BotonSecundario { text: galeria.t("restablecer") }
                }
                Muestra {
                    estado: "hovered"
                    BotonSecundario { objectName: "flotarSecundario"; text: galeria.t("examinar") }
                }
                Muestra {
                    estado: "danger"
                    BotonSecundario { text: galeria.t("partidaBorrar"); peligro: true }
                }
                Muestra {
                    estado: "danger, hovered"
                    BotonSecundario { objectName: "flotarSecundarioPeligro"; text: galeria.t("partidaBorrar"); peligro: true }
                }
                Muestra {
                    estado: "disabled"
                    BotonSecundario { text: galeria.t("entendido"); enabled: false }
                }
            }

            Item { width: 1; height: 6 }
            Row {
                spacing: 40

                Column {
                    spacing: 14
                    Titulo { text: "NAVITEM" }
                    Rectangle {
                        width: 236
                        height: navs.implicitHeight + 28
                        color: Tema.lateral
                        border.color: Tema.borde
                        Column {
                            id: navs
                            x: 14
                            y: 14
                            width: parent.width - 28
                            spacing: 4
                            NavItem { width: parent.width; text: galeria.t("navInicio") + " · active"; glyph: "\ue80f"; active: true }
                            NavItem { width: parent.width; text: galeria.t("pestGrafico"); glyph: "\ue7f4" }
                            NavItem { objectName: "flotarNav"; width: parent.width; text: galeria.t("pestRendimiento") + " · hovered"; glyph: "\ue9d9" }
                            NavItem { width: parent.width; text: galeria.t("pestControles"); glyph: "\ue7fc" }
                            NavItem { width: parent.width; text: galeria.t("pestOtros") + " · disabled"; glyph: "\ue713"; enabled: false }
                        }
                    }
                }

                Column {
                    spacing: 14
                    width: 300
                    Titulo { text: "TECLA" }
                    Flow {
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: [87, 65, 32, 340, 341, 342, 1000, 1001, 1002, 257, 259, 265, 290, 335, 0]
                            Tecla {
                                required property int modelData
                                texto: Teclas.nombre(modelData, galeria.t)
                            }
                        }
                    }
                    Rotulo {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: "W A Space Shift Ctrl Alt, mouse buttons, Enter ⌫ ↑ F1 Num Enter, no key"
                    }

                    Item { width: 1; height: 10 }
                    Titulo { text: "ASCUAS" }
                    Rotulo {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: "ash drifting down and embers rising behind the whole gallery (intensity 3)"
                    }
                }
            }
        }
    }
}
