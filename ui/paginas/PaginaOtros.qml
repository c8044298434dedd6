// The Other page: sound, interface and game language, the cover image, launch options,
// shortcuts, the game log, the diagnostics report and marker, restoring defaults and About.
// Every row writes its setting at once; the only state of its own is the note being typed.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Velkarn

Item {
    id: pagina

    objectName: "paginaOtros"

    property var ajustes
    property var idiomasJuego: []

    signal restablecer()
    signal aviso(string t)
    signal ponerPortada(string r)
    signal quitarPortada()

    readonly property bool conPortada: !!ajustes && String(ajustes.portada || "") !== ""
    readonly property bool jugando: typeof lanzador !== "undefined" && !!lanzador && lanzador.jugando
    // Whether a play has been recorded, so that a report can be made: read when the page shows
    // and when a play starts or ends.
    property bool hayInforme: false

    function leerInforme() {
        hayInforme = typeof lanzador !== "undefined" && !!lanzador && lanzador.hayInforme();
    }

    Component.onCompleted: leerInforme()
    onVisibleChanged: if (visible) leerInforme()
    onJugandoChanged: leerInforme()

    function crearAcceso(escritorio) {
        if (lanzador.crearAccesoDirecto(escritorio))
            aviso(Tema.t("accesoHecho"));
    }

    // Requests a marker in the running session; the note is emptied only when it was taken.
    function marcar() {
        if (lanzador.markDiagnostic(nota.text)) {
            aviso(Tema.t("diagnosticsMarked"));
            nota.clear();
        }
    }

    // Restoring the defaults asks first (Cancel has the focus), then says what it did.
    DialogoConfirmar {
        id: confirmarRestablecer
        objectName: "confirmarRestablecer"
        titulo: Tema.t("restablecerTitulo")
        texto: Tema.t("restablecerTexto")
        textoAceptar: Tema.t("restablecer")
        onAceptado: {
            pagina.restablecer();
            pagina.aviso(Tema.t("restablecerHecho"));
        }
    }

    FileDialog {
        id: dialogoPortada
        title: Tema.t("elegirPortada")
        nameFilters: ["PNG / JPEG / WebP / AVIF (*.png *.jpg *.jpeg *.webp *.avif *.bmp)", "* (*)"]
        onAccepted: pagina.ponerPortada(lanzador.rutaDesdeUrl(selectedFile))
    }

    Flickable {
        id: desplazable

        objectName: "desplazable"
        anchors.fill: parent
        contentHeight: contenido.implicitHeight + 10
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: contenido

            width: desplazable.width - 16
            spacing: 0

            Fila {
                objectName: "menuAudioVolume"
                titulo: Tema.t("menuAudioVolume")
                // The launcher's slider, which shows the volume as a percentage beside it.
                Deslizador {
                    id: volumen
                    objectName: "deslizador"
                    from: 0
                    to: 100
                    stepSize: 5
                    snapMode: Slider.SnapAlways
                    value: pagina.ajustes ? pagina.ajustes.audioVolume : 100
                    Accessible.name: Tema.t("menuAudioVolume")
                    onMovido: (v) => pagina.ajustes.audioVolume = Math.round(v)
                }
            }

            Fila {
                objectName: "menuAudioMute"
                titulo: Tema.t("menuAudioMute")
                Interruptor {
                    objectName: "interruptor"
                    checked: !!pagina.ajustes && pagina.ajustes.audioMute
                    onToggled: pagina.ajustes.audioMute = checked
                }
            }

            Fila {
                objectName: "idioma"
                titulo: Tema.t("idioma")
                Selector {
                    objectName: "selector"
                    anchors.right: parent.right
                    width: 290
                    opciones: Textos.idiomas.map(i => ({ texto: i.nombre, valor: i.codigo }))
                    valor: Tema.idioma
                    onElegido: (v) => pagina.ajustes.idioma = v
                }
            }

            Fila {
                objectName: "textoJuego"
                titulo: Tema.t("textoJuego")
                descripcion: Tema.t("textoJuegoDesc")
                Selector {
                    objectName: "selector"
                    anchors.right: parent.right
                    width: 290
                    opciones: (pagina.idiomasJuego || []).map(e => ({ texto: e.label, valor: e.language }))
                    valor: pagina.ajustes ? pagina.ajustes.textoJuego : ""
                    onElegido: (v) => pagina.ajustes.textoJuego = v
                }
            }

            Fila {
                objectName: "portada"
                titulo: Tema.t("portada")
                descripcion: Tema.t("portadaDesc")
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    BotonSecundario {
                        objectName: "examinar"
                        text: Tema.t("examinar")
                        onClicked: dialogoPortada.open()
                    }
                    BotonSecundario {
                        objectName: "portadaQuitar"
                        visible: pagina.conPortada
                        text: Tema.t("portadaQuitar")
                        onClicked: pagina.quitarPortada()
                    }
                }
            }

            Fila {
                objectName: "portadaFoco"
                visible: pagina.conPortada
                titulo: Tema.t("portadaFoco")
                descripcion: Tema.t("portadaFocoDesc")
                Deslizador {
                    from: 0
                    to: 1
                    stepSize: 0.01
                    value: pagina.ajustes ? pagina.ajustes.portadaFoco : 0.55
                    onMovido: (v) => pagina.ajustes.portadaFoco = v
                }
            }

            Fila {
                objectName: "portadaOscurecer"
                visible: pagina.conPortada
                titulo: Tema.t("portadaOscurecer")
                descripcion: Tema.t("portadaOscurecerDesc")
                Deslizador {
                    from: 0.3
                    to: 1
                    stepSize: 0.01
                    value: pagina.ajustes ? pagina.ajustes.portadaBrillo : 0.85
                    onMovido: (v) => pagina.ajustes.portadaBrillo = v
                }
            }

            Fila {
                objectName: "saltarVideos"
                titulo: Tema.t("saltarVideos")
                descripcion: Tema.t("saltarVideosDesc")
                Interruptor {
                    checked: !!pagina.ajustes && pagina.ajustes.saltarVideos
                    onToggled: pagina.ajustes.saltarVideos = checked
                }
            }

            Fila {
                objectName: "minimizarAlJugar"
                titulo: Tema.t("minimizarAlJugar")
                descripcion: Tema.t("minimizarAlJugarDesc")
                Interruptor {
                    checked: !!pagina.ajustes && pagina.ajustes.minimizarAlJugar
                    onToggled: pagina.ajustes.minimizarAlJugar = checked
                }
            }

            Fila {
                objectName: "accesos"
                titulo: Tema.t("accesos")
                descripcion: Tema.t("accesosDesc")
                anchoControl: 330
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    BotonSecundario {
                        objectName: "accesoMenu"
                        text: Tema.t("accesoMenu")
                        onClicked: pagina.crearAcceso(false)
                    }
                    BotonSecundario {
                        objectName: "accesoEscritorio"
                        text: Tema.t("accesoEscritorio")
                        onClicked: pagina.crearAcceso(true)
                    }
                }
            }

            Fila {
                objectName: "registro"
                titulo: Tema.t("registro")
                descripcion: Tema.t("registroDesc")
                BotonSecundario {
                    objectName: "abrir"
                    anchors.right: parent.right
                    text: Tema.t("abrir")
                    onClicked: lanzador.abrirRegistro()
                }
            }

            Fila {
                objectName: "diagnosticsReport"
                titulo: Tema.t("diagnosticsReport")
                // Before the first play there is nothing to export: said as a state, no button.
                descripcion: Tema.t(pagina.hayInforme ? "diagnosticsReportDesc" : "diagnosticsSinSesion")
                BotonSecundario {
                    objectName: "diagnosticsExport"
                    anchors.right: parent.right
                    visible: pagina.hayInforme
                    text: Tema.t("diagnosticsExport")
                    onClicked: lanzador.prepararInforme()
                }
            }

            Fila {
                objectName: "diagnosticsMarker"
                titulo: Tema.t("diagnosticsMarker")
                descripcion: Tema.t("diagnosticsMarkerDesc")
                habilitada: pagina.jugando
                anchoControl: 330
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    TextField {
                        id: nota
                        objectName: "diagnosticsNote"
                        // Wide enough for its example, whatever the language.
                        width: Math.max(200, Math.ceil(ejemplo.advanceWidth) + leftPadding + rightPadding + 4)
                        height: 36
                        maximumLength: 1000
                        placeholderText: Tema.t("diagnosticsNote")
                        placeholderTextColor: Tema.textoTenue
                        color: Tema.texto
                        font.pixelSize: 13
                        onAccepted: pagina.marcar()
                        TextMetrics {
                            id: ejemplo
                            font: nota.font
                            text: nota.placeholderText
                        }
                        background: Rectangle {
                            radius: 4
                            color: Tema.lateral
                            border.width: 1
                            border.color: nota.activeFocus ? Tema.oro : Tema.borde
                        }
                    }
                    BotonSecundario {
                        objectName: "diagnosticsMark"
                        text: Tema.t("diagnosticsMark")
                        onClicked: pagina.marcar()
                    }
                }
            }

            Fila {
                objectName: "restablecer"
                titulo: Tema.t("restablecer")
                descripcion: Tema.t("restablecerDesc")
                BotonSecundario {
                    objectName: "botonRestablecer"
                    anchors.right: parent.right
                    peligro: true
                    text: Tema.t("restablecer")
                    onClicked: confirmarRestablecer.open()
                }
            }

            Fila {
                objectName: "acerca"
                titulo: Tema.t("acerca")
                descripcion: Tema.t("acercaTexto")
                separador: false
                Text {
                    objectName: "version"
                    textFormat: Text.PlainText
                    anchors.right: parent.right
                    text: "v" + (typeof lanzador !== "undefined" && lanzador ? lanzador.version : "")
                    color: Tema.textoTenue
                    font.pixelSize: 13
                }
            }
        }
    }
}
