// The Saves page: the saves on the current memory card (each can be queued as the slot the game
// loads) and the history of copies of the whole card (each can become the card again or be
// deleted). It only calls the back-end's save operations and shows their results.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Templates as T
import "../reglas/Grafico.js" as Grafico
import Velkarn

Item {
    id: pagina

    property string carpeta
    property string elf

    // The shown lists: copies of the card and saves on the card.
    property var lista: []
    property var slots: []
    property int slotElegido: -1
    property string nombreUsar

    readonly property bool jugando: lanzador.jugando

    signal aviso(string t)
    signal iniciarSlot()

    function t(clave) { return Tema.t(clave); }
    function tp(clave) { return Grafico.textoPartidas(clave, Tema.idioma); }

    // Reads both lists again; a list is replaced only when its content changed.
    function refrescar() {
        const copias = carpeta ? lanzador.partidas(carpeta) : [];
        const guardadas = elf ? lanzador.partidasIndividuales(elf) : [];
        if (JSON.stringify(copias) !== JSON.stringify(lista))
            lista = copias;
        if (JSON.stringify(guardadas) !== JSON.stringify(slots))
            slots = guardadas;
    }

    function guardar() {
        const hecho = lanzador.guardarPartida(carpeta, elf, campoEtiqueta.text.trim());
        if (hecho) {
            campoEtiqueta.text = "";
            aviso(t("partidaGuardada"));
        } else {
            // Refused while a game runs (it may be writing the card), else there is no card.
            aviso(lanzador.jugando ? t("partidaGuardarJugando") : t("partidaSinTarjeta"));
        }
        refrescar();
    }

    function importar(ruta) {
        aviso(lanzador.importarPartida(carpeta, ruta) ? t("partidaImportada") : t("partidaNoImportada"));
        refrescar();
    }

    function usar(nombre) {
        aviso(lanzador.restaurarPartida(carpeta, nombre, elf) ? t("partidaRestaurada") : t("partidaNoRestaurada"));
        refrescar();
    }

    function borrar(nombre) {
        if (lanzador.borrarPartida(carpeta, nombre))
            refrescar();
    }

    function cargar(slot) {
        if (lanzador.seleccionarPartida(elf, slot)) {
            if (!lanzador.jugando)
                iniciarSlot();
        } else {
            aviso(tp("cargarFallo"));
        }
    }

    Component.onCompleted: refrescar()
    onCarpetaChanged: refrescar()
    onElfChanged: refrescar()
    onVisibleChanged: if (visible) refrescar()

    Connections {
        target: lanzador
        function onJugandoCambiado() { pagina.refrescar(); }
    }

    Timer {
        objectName: "refresco"
        interval: 2000
        repeat: true
        running: pagina.visible && pagina.jugando
        onTriggered: pagina.refrescar()
    }

    FileDialog {
        id: dialogoImportar
        title: pagina.t("partidaImportar")
        nameFilters: ["PCSX2 memory card (*.ps2)", "* (*)"]
        onAccepted: pagina.importar(lanzador.rutaDesdeUrl(selectedFile))
    }

    Popup {
        id: confirmarUsar
        objectName: "confirmarUsar"
        parent: T.Overlay.overlay
        modal: true
        width: 520
        padding: 24
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        T.Overlay.modal: Rectangle { color: "#a0000000" }
        background: Rectangle {
            color: Tema.fondoAlto
            radius: 6
            border.color: Tema.oro
        }

        Column {
            width: parent.width
            spacing: 18

            Text {
                width: parent.width
                text: pagina.t("partidaUsarConfirma")
                color: Tema.texto
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                BotonSecundario {
                    text: pagina.t("cancelar")
                    onClicked: confirmarUsar.close()
                }
                BotonSecundario {
                    objectName: "confirmarUsarBoton"
                    text: pagina.t("partidaUsar")
                    onClicked: {
                        confirmarUsar.close();
                        pagina.usar(pagina.nombreUsar);
                    }
                }
            }
        }
    }

    Dialog {
        id: confirmarCarga
        objectName: "confirmarCarga"
        parent: T.Overlay.overlay
        modal: true
        title: pagina.tp("cargarTitulo")
        width: Math.min(460, pagina.width - 24)
        height: 220
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        standardButtons: Dialog.Ok | Dialog.Cancel
        background: Rectangle {
            color: Tema.fondoAlto
            border.color: Tema.oro
        }
        header: Text {
            text: confirmarCarga.title
            color: Tema.texto
            font.pixelSize: 17
            font.bold: true
            padding: 16
        }
        // The standard buttons, drawn as the launcher's own instead of the style's light bar.
        footer: DialogButtonBox {
            alignment: Qt.AlignRight
            spacing: 10
            padding: 16
            background: Item {}
            delegate: BotonSecundario {}
        }
        onAccepted: pagina.cargar(pagina.slotElegido)

        Text {
            width: parent.width
            text: pagina.tp("cargarAviso")
            color: Tema.textoSuave
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
    }

    Flickable {
        id: desplazable
        anchors.fill: parent
        contentHeight: columna.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: columna
            width: desplazable.width - 16
            spacing: 10

            Text {
                objectName: "tituloPartidas"
                text: pagina.tp("titulo")
                color: Tema.texto
                font.pixelSize: 22
                font.bold: true
            }

            Repeater {
                objectName: "repetidorSlots"
                model: pagina.slots

                Rectangle {
                    id: tarjeta
                    required property var modelData
                    objectName: "slot_" + modelData.slot
                    width: columna.width
                    height: 108
                    color: Tema.campo
                    radius: 6
                    border.color: Tema.borde

                    Image {
                        id: imagen
                        objectName: "imagenSlot"
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: 128
                        height: 80
                        source: tarjeta.modelData.imagen || ""
                        fillMode: Image.PreserveAspectFit
                        smooth: false
                    }

                    Column {
                        anchors.left: imagen.right
                        anchors.leftMargin: 14
                        anchors.right: botonCargar.left
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4

                        Text {
                            objectName: "nombreSlot"
                            width: parent.width
                            text: tarjeta.modelData.nombre
                            textFormat: Text.PlainText
                            color: Tema.texto
                            font.pixelSize: 17
                            elide: Text.ElideRight
                        }
                        Text {
                            text: "Slot " + (tarjeta.modelData.slot + 1) + " · " + tarjeta.modelData.fecha
                            textFormat: Text.PlainText
                            color: Tema.textoSuave
                            font.pixelSize: 12
                        }
                        Text {
                            objectName: "tiempoSlot"
                            text: pagina.tp("tiempo") + Grafico.tiempoJugado(tarjeta.modelData.segundos)
                            color: Tema.textoTenue
                            font.pixelSize: 12
                        }
                    }

                    BotonSecundario {
                        id: botonCargar
                        objectName: "cargar_" + tarjeta.modelData.slot
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: pagina.tp("cargar")
                        Accessible.name: pagina.tp("cargar") + " " + tarjeta.modelData.nombre
                        onClicked: {
                            pagina.slotElegido = tarjeta.modelData.slot;
                            confirmarCarga.open();
                        }
                    }
                }
            }

            Text {
                objectName: "sinSlots"
                width: parent.width
                visible: pagina.slots.length === 0
                text: pagina.tp("sinSlots")
                color: Tema.textoSuave
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }

            Item { width: 1; height: 8 }

            Text {
                text: pagina.tp("historial")
                color: Tema.texto
                font.pixelSize: 20
            }
            Text {
                width: parent.width
                text: pagina.t("partidasExplica")
                color: Tema.textoSuave
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }

            Fila {
                titulo: pagina.t("partidaGuardar")
                descripcion: pagina.t("partidaGuardarDesc")
                anchoControl: 380
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    TextField {
                        id: campoEtiqueta
                        objectName: "campoEtiqueta"
                        width: 270
                        height: 36
                        maximumLength: 40
                        placeholderText: pagina.t("partidaEtiqueta")
                        placeholderTextColor: Tema.textoTenue
                        color: Tema.texto
                        font.pixelSize: 14
                        background: Rectangle {
                            radius: 4
                            color: Tema.campo
                            border.color: campoEtiqueta.activeFocus ? Tema.oro : Tema.borde
                        }
                    }
                    BotonSecundario {
                        objectName: "botonGuardar"
                        text: pagina.t("partidaGuardarBoton")
                        enabled: !pagina.jugando
                        onClicked: pagina.guardar()
                    }
                }
            }

            Fila {
                titulo: pagina.t("partidaCarpeta")
                descripcion: pagina.t("partidaCarpetaDesc")
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    BotonSecundario {
                        objectName: "botonImportar"
                        text: pagina.t("partidaImportar")
                        onClicked: dialogoImportar.open()
                    }
                    BotonSecundario {
                        text: pagina.t("abrir")
                        onClicked: lanzador.abrirCarpeta(pagina.carpeta)
                    }
                }
            }

            Text {
                text: pagina.t("partidasLista")
                color: Tema.texto
                font.pixelSize: 15
                font.weight: Font.Medium
            }
            Text {
                objectName: "sinCopias"
                visible: pagina.lista.length === 0
                text: pagina.t("partidasNinguna")
                color: Tema.textoSuave
                font.pixelSize: 13
            }

            Column {
                width: parent.width
                Repeater {
                    objectName: "repetidorCopias"
                    model: pagina.lista

                    Fila {
                        id: filaCopia
                        required property var modelData
                        required property int index
                        objectName: "copia_" + modelData.nombre
                        titulo: Grafico.tituloCopia(modelData)
                        descripcion: pagina.t(Grafico.claveOrigen(modelData.origen))
                        separador: index < pagina.lista.length - 1
                        Row {
                            anchors.right: parent.right
                            spacing: 8
                            BotonSecundario {
                                objectName: "usar"
                                text: pagina.t("partidaUsar")
                                enabled: !pagina.jugando
                                onClicked: {
                                    pagina.nombreUsar = filaCopia.modelData.nombre;
                                    confirmarUsar.open();
                                }
                            }
                            BotonSecundario {
                                objectName: "borrar"
                                peligro: true
                                text: pagina.t("partidaBorrar")
                                onClicked: pagina.borrar(filaCopia.modelData.nombre)
                            }
                        }
                    }
                }
            }
        }
    }
}
