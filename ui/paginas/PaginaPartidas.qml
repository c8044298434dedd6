// The Saves page: the saves on the current memory card (each can be queued as the slot the game
// loads) and the history of copies of the whole card (each can become the card again, after a
// look at its saves beside the current card's, be pinned or be deleted), with their size on the
// disk and how many automatic copies are kept. It only calls the back-end's save operations and
// shows their results.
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

    // The back-end's lists of the folder's copies (a model with one row per copy; its records as
    // `copias.lista`), listed off the GUI thread as the folder changes. The page reads the rows
    // through the model only: a copy added or removed costs one row, whatever the folder holds.
    readonly property var copias: lanzador.copias
    // The saves on the card: read at once by refrescar, then as the back-end sees the card change.
    property var slots: []
    // The copies as a whole (lanzador.resumenPartidas): copias, bytes, automaticas, conservar.
    readonly property var resumen: copias.resumen
    property int slotElegido: -1
    property string nombreUsar
    // Its record, as it was when the confirmation opened.
    property var copiaUsar: ({})
    // What the card reader makes of the copy to use and of the current card (lanzador.leerTarjeta).
    property var vistaCopia: ({})
    property var vistaActual: ({})

    readonly property bool jugando: lanzador.jugando

    signal aviso(string t)
    signal iniciarSlot()

    function t(clave) { return Tema.t(clave); }
    function fecha(texto) { return Tema.fecha(texto); }

    // Reads the card's saves again (replaced only when they changed) and asks the back-end to
    // list the copies again.
    function refrescar() {
        ponerSlots(elf ? lanzador.partidasIndividuales(elf) : []);
        copias.refrescar();
    }

    function ponerSlots(guardadas) {
        if (JSON.stringify(guardadas) !== JSON.stringify(slots))
            slots = guardadas;
    }

    // What the confirmation shows for a card whose saves it cannot list.
    function textoLectura(l) {
        const clave = Grafico.claveLectura(l);
        return clave === "partidaSinTarjeta" ? Tema.t("partidaSinTarjeta")
             : clave === "partidaIlegible" ? Tema.t("partidaIlegible")
             : clave === "partidaPartidasIlegibles" ? Tema.t("partidaPartidasIlegibles")
             : clave === "partidaSinPartidas" ? Tema.t("partidaSinPartidas")
             : "";
    }

    // Reads the copy and the current card, then asks.
    function pedirUso(copia) {
        nombreUsar = copia.nombre;
        copiaUsar = copia;
        vistaCopia = lanzador.leerTarjeta(copia.ruta + "/Mcd001.ps2", elf);
        vistaActual = lanzador.leerTarjeta(lanzador.rutaTarjeta(elf), elf);
        confirmarUsar.open();
    }

    function fijar(copia) {
        lanzador.fijarPartida(carpeta, copia.nombre, !copia.fijada);
        refrescar();
    }

    function conservar(cuantas) {
        lanzador.ponerConservarCopias(carpeta, cuantas);
        refrescar();
    }

    function tituloCopia(c) {
        return Grafico.tituloCopia(c.etiqueta, fecha(c.fecha));
    }

    // A copy row's description: its origin, pinned or not, and its size (or that it shares its
    // file with an identical copy).
    function descripcionCopia(c) {
        let texto = pagina.t(Grafico.claveOrigen(c.origen));
        if (c.fijada)
            texto += "  ·  " + Tema.t("partidaFijada");
        return texto + "  ·  " + (c.compartida ? Tema.t("partidaCompartida") : Tema.tamano(c.bytes));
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

    // The file is read off the GUI thread; the notice comes with importacionTerminada.
    function importar(ruta) {
        lanzador.empezarImportacion(carpeta, ruta);
    }

    function importacionTerminada(nombre, clave) {
        aviso(nombre ? t("partidaImportada")
              : clave === "partidaNoEsTarjeta" ? Tema.t("partidaNoEsTarjeta")
              : Tema.t("partidaImportarFallo"));
        refrescar();
    }

    function usar(nombre) {
        aviso(lanzador.restaurarPartida(carpeta, nombre, elf) ? t("partidaRestaurada") : t("partidaNoRestaurada"));
        refrescar();
    }

    // Asks before the copy `copia` is deleted, naming it by its label and its date.
    function pedirBorrado(copia) {
        confirmarBorrado.nombre = copia.nombre;
        confirmarBorrado.texto = copia.etiqueta
            ? Tema.tf("partidaBorrarTextoEtiqueta", copia.etiqueta, pagina.fecha(copia.fecha))
            : Tema.tf("partidaBorrarTexto", pagina.fecha(copia.fecha));
        confirmarBorrado.open();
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
            aviso(t("partidasCargarFallo"));
        }
    }

    Component.onCompleted: refrescar()
    onCarpetaChanged: refrescar()
    onElfChanged: refrescar()
    onVisibleChanged: if (visible) refrescar()

    Connections {
        target: lanzador
        function onJugandoCambiado() { pagina.refrescar(); }
        function onImportacionTerminada(archivo, nombre, clave) { pagina.importacionTerminada(nombre, clave); }
    }
    Connections {
        target: pagina.copias
        function onGuardadasCambiadas() {
            if (pagina.copias.elf === pagina.elf)
                pagina.ponerSlots(pagina.elf ? pagina.copias.guardadas : []);
        }
    }
    Binding {
        target: pagina.copias
        property: "carpeta"
        value: pagina.carpeta
    }
    Binding {
        target: pagina.copias
        property: "elf"
        value: pagina.elf
    }

    FileDialog {
        id: dialogoImportar
        title: pagina.t("partidaImportar")
        nameFilters: ["PCSX2 memory card (*.ps2)", "* (*)"]
        onAccepted: pagina.importar(lanzador.rutaDesdeUrl(selectedFile))
    }

    // One card's saves in the confirmation: small pictures, names, slots, dates and play times,
    // or what keeps them from being shown.
    component SavesDeTarjeta: Column {
        id: columnaTarjeta

        property string titulo
        // The copy's label and date under the title, on a line of their own: the date is read
        // whole in every language (empty for the current card, whose line stays, so that both
        // cards' saves start level).
        property string subtitulo
        property var lectura: ({})
        // Filled by the page: what replaces the saves, and the play time's prefix.
        property string aviso
        property string prefijoTiempo

        spacing: 8

        Column {
            width: parent.width
            spacing: 2

            Text {
                width: parent.width
                text: columnaTarjeta.titulo
                textFormat: Text.PlainText
                color: Tema.oroClaro
                font.pixelSize: 14
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "subtituloVista"
                width: parent.width
                text: columnaTarjeta.subtitulo
                textFormat: Text.PlainText
                color: Tema.texto
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        Text {
            objectName: "avisoLectura"
            width: parent.width
            visible: text !== ""
            text: columnaTarjeta.aviso
            textFormat: Text.PlainText
            color: columnaTarjeta.lectura && columnaTarjeta.lectura.tarjeta ? Tema.textoSuave : Tema.mal
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Repeater {
            objectName: "savesVista"
            model: columnaTarjeta.lectura && columnaTarjeta.lectura.slots ? columnaTarjeta.lectura.slots : []

            Rectangle {
                id: save
                required property var modelData
                width: columnaTarjeta.width
                height: 62
                radius: 4
                color: Tema.campo
                border.color: Tema.borde

                Image {
                    id: miniatura
                    x: 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: 80
                    height: 50
                    source: save.modelData.imagen || ""
                    fillMode: Image.PreserveAspectFit
                    smooth: false
                }
                Column {
                    anchors.left: miniatura.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2

                    Text {
                        objectName: "nombreVista"
                        width: parent.width
                        text: save.modelData.nombre
                        textFormat: Text.PlainText
                        color: Tema.texto
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        text: Tema.tf("partidasSlot", save.modelData.slot + 1) + " · " + pagina.fecha(save.modelData.fecha)
                        textFormat: Text.PlainText
                        color: Tema.textoSuave
                        font.pixelSize: 11
                        elide: Text.ElideRight
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: columnaTarjeta.prefijoTiempo + Tema.duracion(save.modelData.segundos)
                        color: Tema.textoTenue
                        font.pixelSize: 11
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    Popup {
        id: confirmarUsar
        objectName: "confirmarUsar"
        parent: T.Overlay.overlay
        modal: true
        focus: true
        onOpened: cancelarUso.forceActiveFocus(Qt.TabFocusReason)
        width: Math.min(760, parent ? parent.width - 48 : 760)
        padding: 24
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        T.Overlay.modal: Rectangle { color: "#a0000000" }
        background: Rectangle {
            color: Tema.fondoAlto
            radius: 6
            border.color: Tema.oro
        }

        // Only a copy that reads as a memory card can become the card.
        readonly property bool usable: !!pagina.vistaCopia && !!pagina.vistaCopia.tarjeta

        Column {
            width: parent.width
            spacing: 18

            Text {
                width: parent.width
                text: Tema.t("partidaUsarTitulo")
                textFormat: Text.PlainText
                color: Tema.texto
                font.pixelSize: 17
                font.bold: true
            }
            Text {
                width: parent.width
                text: pagina.t("partidaUsarConfirma")
                color: Tema.texto
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            Row {
                width: parent.width
                spacing: 20

                SavesDeTarjeta {
                    objectName: "vistaCopia"
                    width: (parent.width - parent.spacing) / 2
                    titulo: Tema.t("partidaUsarEsta")
                    subtitulo: pagina.tituloCopia(
                                   pagina.copiaUsar.nombre ? pagina.copiaUsar : { etiqueta: "", fecha: pagina.nombreUsar })
                    lectura: pagina.vistaCopia
                    aviso: pagina.textoLectura(pagina.vistaCopia)
                    prefijoTiempo: pagina.t("partidasTiempo")
                }
                SavesDeTarjeta {
                    objectName: "vistaActual"
                    width: (parent.width - parent.spacing) / 2
                    titulo: Tema.t("partidaUsarActual")
                    lectura: pagina.vistaActual
                    aviso: pagina.textoLectura(pagina.vistaActual)
                    prefijoTiempo: pagina.t("partidasTiempo")
                }
            }
            Text {
                objectName: "noUsable"
                width: parent.width
                visible: !confirmarUsar.usable
                text: Tema.t("partidaNoUsable")
                textFormat: Text.PlainText
                color: Tema.mal
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                BotonSecundario {
                    id: cancelarUso
                    objectName: "cancelarUso"
                    text: pagina.t("cancelar")
                    onClicked: confirmarUsar.close()
                }
                BotonSecundario {
                    objectName: "confirmarUsarBoton"
                    text: pagina.t("partidaUsar")
                    enabled: confirmarUsar.usable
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
        focus: true
        // Loading replaces the card in play: Cancel has the focus, so a stray Enter loses nothing.
        onOpened: cancelarCarga.forceActiveFocus(Qt.TabFocusReason)
        title: pagina.t("partidasCargarTitulo")
        width: Math.min(460, pagina.width - 24)
        height: 220
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        background: Rectangle {
            color: Tema.fondoAlto
            border.color: Tema.oro
        }
        header: Text {
            textFormat: Text.PlainText
            text: confirmarCarga.title
            color: Tema.texto
            font.pixelSize: 17
            font.bold: true
            padding: 16
        }
        // OK and Cancel as the launcher's own buttons, in the interface language.
        footer: Item {
            implicitHeight: botonesCarga.height + 32
            Row {
                id: botonesCarga
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                BotonSecundario {
                    id: cancelarCarga
                    objectName: "cancelarCarga"
                    text: Tema.t("cancelar")
                    onClicked: confirmarCarga.reject()
                }
                BotonSecundario {
                    objectName: "aceptarCarga"
                    text: Tema.t("entendido")
                    onClicked: confirmarCarga.accept()
                }
            }
        }
        onAccepted: pagina.cargar(pagina.slotElegido)

        Text {
            width: parent.width
            text: pagina.t("partidasCargarAviso")
            color: Tema.textoSuave
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
    }

    DialogoConfirmar {
        id: confirmarBorrado

        // The folder name of the copy asked about.
        property string nombre

        objectName: "confirmarBorrado"
        titulo: Tema.t("partidaBorrarTitulo")
        textoAceptar: Tema.t("partidaBorrar")
        onAceptado: pagina.borrar(nombre)
    }

    Flickable {
        id: desplazable
        objectName: "desplazable"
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
                text: pagina.t("partidasTitulo")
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

                    // The card's context action (the controller's Y, the menu key) loads it too.
                    Keys.onMenuPressed: botonCargar.clicked()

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
                            text: Tema.tf("partidasSlot", tarjeta.modelData.slot + 1) + " · " + pagina.fecha(tarjeta.modelData.fecha)
                            textFormat: Text.PlainText
                            color: Tema.textoSuave
                            font.pixelSize: 12
                        }
                        Text {
                            objectName: "tiempoSlot"
                            textFormat: Text.PlainText
                            text: pagina.t("partidasTiempo") + Tema.duracion(tarjeta.modelData.segundos)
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
                        text: pagina.t("partidasCargar")
                        Accessible.name: pagina.t("partidasCargar") + " " + tarjeta.modelData.nombre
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
                text: pagina.t("partidasSinSlots")
                color: Tema.textoSuave
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }

            Item { width: 1; height: 8 }

            Text {
                text: pagina.t("partidasHistorial")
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

            Fila {
                objectName: "filaConservar"
                titulo: Tema.t("partidasConservar")
                descripcion: Tema.t("partidasConservarDesc")
                Selector {
                    objectName: "selectorConservar"
                    anchors.right: parent.right
                    width: 160
                    opciones: Grafico.opcionesConservar(pagina.resumen.conservar, Tema.t("partidasConservarTodas"))
                    valor: pagina.resumen.conservar
                    onElegido: (v) => pagina.conservar(v)
                }
            }

            Row {
                width: parent.width
                spacing: 14
                Text {
                    id: tituloCopias
                    text: pagina.t("partidasLista")
                    color: Tema.texto
                    font.pixelSize: 15
                    font.weight: Font.Medium
                }
                Text {
                    objectName: "tamanoCopias"
                    anchors.baseline: tituloCopias.baseline
                    visible: pagina.copias.cuantas > 0
                    text: Tema.tn("partidasTamano", pagina.copias.cuantas, Tema.tamano(pagina.resumen.bytes))
                    textFormat: Text.PlainText
                    color: Tema.textoSuave
                    font.pixelSize: 13
                }
            }
            Text {
                objectName: "sinCopias"
                visible: pagina.copias.cuantas === 0
                text: pagina.t("partidasNinguna")
                color: Tema.textoSuave
                font.pixelSize: 13
            }

            Column {
                width: parent.width
                Repeater {
                    objectName: "repetidorCopias"
                    // Rows come and go one at a time as the back-end's listing changes.
                    model: pagina.copias

                    Fila {
                        id: filaCopia
                        required property var registro
                        required property bool ultima
                        objectName: "copia_" + registro.nombre
                        titulo: pagina.tituloCopia(registro)
                        descripcion: pagina.descripcionCopia(registro)
                        separador: !ultima
                        anchoControl: 380
                        // The row's context action (Y, the menu key): use the copy.
                        Keys.onMenuPressed: if (!pagina.jugando) pagina.pedirUso(filaCopia.registro)
                        Row {
                            anchors.right: parent.right
                            spacing: 8
                            BotonSecundario {
                                objectName: "usar"
                                text: pagina.t("partidaUsar")
                                enabled: !pagina.jugando
                                onClicked: pagina.pedirUso(filaCopia.registro)
                            }
                            BotonSecundario {
                                objectName: "fijar"
                                text: filaCopia.registro.fijada ? Tema.t("partidaSoltar") : Tema.t("partidaFijar")
                                onClicked: pagina.fijar(filaCopia.registro)
                            }
                            BotonSecundario {
                                objectName: "borrar"
                                peligro: true
                                text: pagina.t("partidaBorrar")
                                onClicked: pagina.pedirBorrado(filaCopia.registro)
                            }
                        }
                    }
                }
            }
        }
    }
}
