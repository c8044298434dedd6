// The Mods page: the texture-pack folder, mod profiles, the search with Enable all / Disable
// all over the shown mods, the staging status, the actions (refresh, open, check, import,
// restore), one card per shown mod, the plan's checks, and installing by dropping archives or
// folders onto the page. The model's operations end with its `terminado` signal; every one that
// fails is reported through `fallo`, with the model's key and detail as the detail.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Templates as T
import "../reglas/Grafico.js" as Grafico
import Velkarn

Item {
    id: pagina

    objectName: "paginaMods"

    property var settings
    property var modelo

    // The search text and whether a drag hovers over the page.
    property string busqueda: ""
    readonly property bool arrastrando: soltar.containsDrag
    readonly property bool ocupado: !!modelo && modelo.busy
    readonly property var todos: modelo ? modelo.mods : []
    // The shown mods: those whose name, id, description and author contain the search text.
    readonly property var filtrados: {
        const q = busqueda.trim().toLowerCase();
        if (q.length === 0)
            return todos;
        return todos.filter(m => [m.name, m.mod, m.description, m.author].join(" ")
                                  .toLowerCase().indexOf(q) >= 0);
    }
    readonly property string perfilActual: modelo ? (modelo.profile || "launcher") : "launcher"
    // The profile being created, switched to once the model has made it.
    property string perfilCreado: ""
    // The list is asked for when the page is made; when the tool is taken then (a play started
    // at once prepares its mods first), at the end of that operation.
    property bool listaPedida: false

    signal aviso(string texto)
    signal fallo(string texto, string detalle)

    // A check box in the launcher's colours: a dark field with a red tick.
    component Casilla: CheckBox {
        id: casilla

        spacing: 8
        padding: 4
        indicator: Rectangle {
            x: casilla.leftPadding
            y: (casilla.height - height) / 2
            implicitWidth: 18
            implicitHeight: 18
            radius: 4
            color: Tema.campo
            border.width: 1
            border.color: casilla.checked || casilla.hovered ? Tema.oro : Tema.bordeClaro

            Text {
                anchors.centerIn: parent
                visible: casilla.checked
                text: "\u2713"
                color: Tema.oroClaro
                font.pixelSize: 13
                font.bold: true
            }
        }
        contentItem: Text {
            textFormat: Text.PlainText
            text: casilla.text
            color: Tema.textoSuave
            font.pixelSize: 13
            leftPadding: casilla.indicator.width + casilla.spacing
            verticalAlignment: Text.AlignVCenter
        }
    }

    Component.onCompleted: {
        if (modelo)
            listaPedida = modelo.refresh();
    }

    // The model's operations run the mod tool in the background and end with `terminado`;
    // asked for while one runs, they are refused (the actions are disabled meanwhile).
    function cambiarTodos(on) {
        const keys = filtrados.filter(m => !on || m.valid).map(m => m.key);
        if (keys.length === 0 || !modelo)
            return;
        modelo.setEnabledBatch(keys, on);
    }

    function cambiarMod(key, on) {
        modelo.setEnabled(key, on);
    }

    function exportarMod(key) {
        modelo.exportar(key);
    }

    function cambiarPerfil(nombre) {
        if (!modelo || nombre === modelo.profile)
            return;
        modelo.cambiarPerfil(nombre);
    }

    function crearPerfil(nombre, copiar) {
        const limpio = nombre.trim();
        if (limpio.length === 0)
            return;
        if (modelo.crearPerfil(limpio, copiar ? modelo.profile : ""))
            perfilCreado = limpio;
    }

    function borrarPerfil() {
        if (perfilActual === "launcher")
            return;
        modelo.borrarPerfil(modelo.profile);
    }

    function comprobar() {
        modelo.analizar();
    }

    function importarCarpeta(carpeta) {
        modelo.importar(carpeta, reemplazar.checked);
    }

    function restaurar() {
        modelo.descartar();
    }

    // Installs everything dropped at once: every URL's path in one call. A drop while the mod
    // tool is busy is not kept: the player is told to try again.
    function instalarSoltados(urls) {
        const rutas = [];
        for (let i = 0; i < urls.length; ++i)
            rutas.push(lanzador.rutaDesdeUrl(urls[i]));
        if (rutas.length === 0)
            return;
        if (!modelo.importarArchivos(rutas))
            aviso(Tema.t("modsOcupado"));
    }

    // The model's text for a failure: its key filled with its detail.
    function detalle(r) {
        return r.clave ? Tema.tf(r.clave, r.detalle) : "";
    }

    // The end of an operation this page asks for: the notice or the error dialog, and what
    // follows (the switch to a created profile, a fresh list after a refused change).
    function terminado(operacion, r) {
        switch (operacion) {
        case "setEnabled":
        case "setEnabledBatch":
            if (!r.ok) {
                fallo(Tema.t("modsNoChange"), detalle(r));
                modelo.refresh();
            }
            break;
        case "exportar":
            if (r.ok)
                aviso(Tema.tf("modsExportDone", r.path));
            else
                fallo(Tema.t("modsExportFailed"), detalle(r));
            break;
        case "cambiarPerfil":
            if (!r.ok)
                fallo(Tema.t("modsProfileSwitchFailed"), detalle(r));
            break;
        case "crearPerfil": {
            const nombre = perfilCreado;
            perfilCreado = "";
            if (!r.ok)
                fallo(Tema.t("modsProfileCreateFailed"), detalle(r));
            else if (nombre.length > 0)
                modelo.cambiarPerfil(nombre);
            break;
        }
        case "borrarPerfil":
            if (!r.ok)
                fallo(Tema.t("modsProfileDeleteFailed"), detalle(r));
            else
                // The model moves to "launcher" without reading its selection: read it, so the
                // switches and the count are not those of the deleted profile.
                modelo.refresh();
            break;
        case "analizar":
            if (r.ok)
                aviso(Tema.tf("modsCheckResult", r.mods, r.diagnostics));
            else
                fallo(Tema.t("modsCheckFailed"), detalle(r));
            break;
        case "importar":
            if (r.ok) {
                aviso(Tema.t("modsImportDone"));
                modelo.refresh();
            } else {
                fallo(Tema.t("modsImportFailed"), detalle(r));
            }
            break;
        case "importarArchivos":
            if (r.ok)
                aviso(Tema.tf("modsDropInstalled", r.installed));
            else
                fallo(Tema.t("modsImportFailed"), detalle(r));
            break;
        case "descartar":
            if (r.ok)
                aviso(Tema.t("modsRestoreDone"));
            else
                fallo(Tema.t("modsRestoreFailed"), detalle(r));
            break;
        }
        if (!listaPedida && !modelo.busy)
            listaPedida = modelo.refresh();
    }

    Connections {
        target: pagina.modelo

        function onTerminado(operacion, resultado) {
            pagina.terminado(operacion, resultado);
        }
    }

    FolderDialog {
        id: dialogoTexturas
        title: Tema.t("pacoteTexturas")
        onAccepted: {
            pagina.settings.pacoteTexturas = lanzador.rutaDesdeUrl(selectedFolder);
            pagina.settings.usarPacoteTexturas = true;
        }
    }

    FolderDialog {
        id: dialogoImportar
        title: Tema.t("modsImportTitle")
        onAccepted: pagina.importarCarpeta(lanzador.rutaDesdeUrl(selectedFolder))
    }

    Dialog {
        id: dialogoPerfil

        objectName: "dialogoPerfil"
        // Centred in the window, and above the on-screen keyboard while it shows for the name
        // typed from the controller.
        readonly property real altoTeclado: Navegacion.panelTexto ? Navegacion.panelTexto.height : 0
        parent: T.Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? Math.max(8, Math.min((parent.height - height) / 2, parent.height - altoTeclado - height - 12)) : 0
        modal: true
        focus: true
        width: 380
        title: Tema.t("modsProfileNew")
        standardButtons: Dialog.NoButton
        palette.window: Tema.panelClaro
        palette.windowText: Tema.texto

        function abrir() {
            nombrePerfil.text = "";
            open();
            nombrePerfil.forceActiveFocus();
        }

        onAccepted: pagina.crearPerfil(nombrePerfil.text, copiarPerfil.checked)

        background: Rectangle {
            color: Tema.panelClaro
            radius: 8
            border.color: Tema.bordeClaro
        }
        header: Text {
            textFormat: Text.PlainText
            text: dialogoPerfil.title
            color: Tema.texto
            font.pixelSize: 16
            font.weight: Font.DemiBold
            padding: 16
            bottomPadding: 4
        }

        contentItem: Column {
            spacing: 12

            TextField {
                id: nombrePerfil
                objectName: "nombrePerfil"
                width: parent.width
                placeholderText: Tema.t("modsProfileName")
                placeholderTextColor: Tema.textoTenue
                color: Tema.texto
                background: Rectangle {
                    color: Tema.campo
                    radius: 6
                    border.color: nombrePerfil.activeFocus ? Tema.oro : Tema.borde
                }
                onAccepted: dialogoPerfil.accept()
            }

            Casilla {
                id: copiarPerfil
                objectName: "copiarPerfil"
                checked: true
                text: Tema.t("modsProfileCopy")
            }

            Row {
                anchors.right: parent.right
                spacing: 10
                BotonSecundario {
                    text: Tema.t("cancelar")
                    onClicked: dialogoPerfil.reject()
                }
                BotonSecundario {
                    objectName: "aceptarPerfil"
                    text: Tema.t("entendido")
                    onClicked: dialogoPerfil.accept()
                }
            }
        }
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

            width: desplazable.width - 12
            spacing: 12

            Text {
                text: Tema.t("textureMods").toUpperCase()
                color: Tema.textoTenue
                font.pixelSize: 11
                font.letterSpacing: 1.5
                font.weight: Font.DemiBold
            }

            Fila {
                objectName: "filaTexturas"
                titulo: Tema.t("pacoteTexturas")
                descripcion: pagina.settings && pagina.settings.pacoteTexturas
                             ? Tema.tf("pacoteTexturasPasta", pagina.settings.pacoteTexturas)
                             : Tema.t("pacoteTexturasDesc")

                Row {
                    anchors.right: parent.right
                    spacing: 12
                    BotonSecundario {
                        text: Tema.t("pacoteTexturasEscolher")
                        onClicked: dialogoTexturas.open()
                    }
                    Item {
                        width: 46
                        height: 36
                        Interruptor {
                            objectName: "usarTexturas"
                            anchors.verticalCenter: parent.verticalCenter
                            enabled: !!(pagina.settings && pagina.settings.pacoteTexturas)
                            opacity: enabled ? 1 : 0.4
                            checked: !!(pagina.settings && pagina.settings.usarPacoteTexturas)
                            onToggled: pagina.settings.usarPacoteTexturas = checked
                        }
                    }
                }
            }

            // Profiles.
            Row {
                spacing: 10
                Text {
                    text: Tema.t("modsProfile")
                    color: Tema.textoSuave
                    font.pixelSize: 13
                    anchors.verticalCenter: parent.verticalCenter
                }
                Selector {
                    id: perfiles
                    objectName: "perfiles"
                    width: 180
                    opciones: (pagina.modelo ? pagina.modelo.profiles : []).map(p => ({ texto: p.name, valor: p.name }))
                    valor: pagina.perfilActual
                    enabled: !pagina.ocupado
                    onElegido: (v) => pagina.cambiarPerfil(v)
                }
                BotonSecundario {
                    objectName: "perfilNuevo"
                    text: Tema.t("modsProfileNew")
                    enabled: !pagina.ocupado
                    onClicked: dialogoPerfil.abrir()
                }
                BotonSecundario {
                    objectName: "perfilBorrar"
                    text: Tema.t("modsProfileDelete")
                    peligro: true
                    enabled: !pagina.ocupado && pagina.perfilActual !== "launcher"
                    onClicked: pagina.borrarPerfil()
                }
            }

            // Search and batch changes; where the buttons leave the field too little room, the
            // field takes the whole line and the buttons go below it.
            Flow {
                width: parent.width
                spacing: 10
                TextField {
                    id: campoBusqueda
                    objectName: "busqueda"
                    readonly property real resto: parent.width - 3 * 10 - todosOn.width - todosOff.width - exportaciones.width
                    width: resto >= 200 ? resto : parent.width
                    height: 36
                    placeholderText: Tema.t("modsSearch")
                    placeholderTextColor: Tema.textoTenue
                    color: Tema.texto
                    onTextEdited: pagina.busqueda = text
                    background: Rectangle {
                        color: Tema.campo
                        radius: 6
                        border.color: campoBusqueda.activeFocus ? Tema.oro : Tema.borde
                    }
                }
                BotonSecundario {
                    id: todosOn
                    objectName: "activarTodos"
                    text: Tema.t("modsEnableAll")
                    enabled: !pagina.ocupado && pagina.filtrados.length > 0
                    onClicked: pagina.cambiarTodos(true)
                }
                BotonSecundario {
                    id: todosOff
                    objectName: "desactivarTodos"
                    text: Tema.t("modsDisableAll")
                    enabled: !pagina.ocupado && pagina.filtrados.length > 0
                    onClicked: pagina.cambiarTodos(false)
                }
                BotonSecundario {
                    id: exportaciones
                    text: Tema.t("modsExportFolder")
                    onClicked: pagina.modelo.abrirExportaciones()
                }
            }

            // Status line.
            Rectangle {
                width: parent.width
                height: 38
                radius: 6
                color: "#191c22"
                border.color: Tema.borde
                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Rectangle {
                        width: 8
                        height: 8
                        radius: 4
                        anchors.verticalCenter: parent.verticalCenter
                        color: pagina.ocupado ? Tema.aviso
                             : pagina.modelo && pagina.modelo.active ? Tema.bien : Tema.textoTenue
                    }
                    Text {
                        objectName: "cuenta"
                        textFormat: Text.PlainText
                        text: Tema.tf("modsCount", pagina.modelo ? pagina.modelo.enabledCount : 0,
                                      pagina.todos.length)
                        color: Tema.texto
                        font.pixelSize: 13
                    }
                    Text {
                        objectName: "estado"
                        readonly property bool activo: !!pagina.modelo && pagina.modelo.active
                        text: Tema.t(activo ? "modsActive" : "modsNotActive")
                        color: activo ? Tema.bien : Tema.textoTenue
                        font.pixelSize: 13
                    }
                    Text {
                        visible: !!pagina.modelo && pagina.modelo.stale && pagina.modelo.active
                        text: Tema.t("modsStale")
                        color: Tema.aviso
                        font.pixelSize: 13
                    }
                    Text {
                        objectName: "trabajando"
                        visible: pagina.ocupado
                        text: Tema.t("modsTrabajando")
                        color: Tema.aviso
                        font.pixelSize: 13
                    }
                }
            }

            Text {
                objectName: "ultimaEjecucion"
                readonly property var ultima: pagina.modelo ? pagina.modelo.lastRun : ({})
                visible: !!ultima && ultima.hits !== undefined
                // The counts come from a file the game writes: shown as numbers, never as markup.
                text: visible ? Tema.tf("modsLastRun", Grafico.cuenta(ultima.hits), Grafico.cuenta(ultima.lookups)) : ""
                textFormat: Text.PlainText
                color: Tema.bien
                font.pixelSize: 12
            }

            Text {
                width: parent.width
                visible: !!pagina.modelo && pagina.modelo.requiresRebuild
                text: Tema.t("modsRebuild")
                color: Tema.aviso
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }

            // Actions. They wrap onto a second line where the page is narrow; "Restore original"
            // keeps the right end, apart from the others.
            Item {
                width: parent.width
                height: Math.max(botonRestaurar.height, acciones.height)
                Flow {
                    id: acciones
                    width: parent.width - botonRestaurar.width - 24
                    spacing: 10
                    BotonSecundario {
                        objectName: "refrescar"
                        text: Tema.t("modsRefresh")
                        enabled: !pagina.ocupado
                        onClicked: pagina.modelo.refresh()
                    }
                    BotonSecundario {
                        text: Tema.t("modsOpenFolder")
                        onClicked: pagina.modelo.abrirCarpeta()
                    }
                    BotonSecundario {
                        objectName: "comprobar"
                        text: Tema.t("modsCheck")
                        enabled: !pagina.ocupado
                        onClicked: pagina.comprobar()
                    }
                    BotonSecundario {
                        objectName: "importar"
                        text: Tema.t("modsImport")
                        enabled: !pagina.ocupado
                        onClicked: dialogoImportar.open()
                    }
                    Casilla {
                        id: reemplazar
                        objectName: "reemplazar"
                        height: 36
                        checked: false
                        text: Tema.t("modsReplace")
                    }
                }
                BotonSecundario {
                    id: botonRestaurar
                    objectName: "restaurar"
                    anchors.right: parent.right
                    text: Tema.t("modsRestore")
                    peligro: true
                    enabled: !pagina.ocupado && !!pagina.modelo && pagina.modelo.active
                    onClicked: pagina.restaurar()
                }
            }

            // The mods.
            Column {
                width: parent.width
                spacing: 8
                Repeater {
                    id: tarjetas
                    objectName: "tarjetas"
                    model: pagina.filtrados
                    delegate: ModsTarjeta {
                        required property var modelData
                        mod: modelData
                        ocupado: pagina.ocupado
                        onCambiar: (key, on) => pagina.cambiarMod(key, on)
                        onExportar: (key) => pagina.exportarMod(key)
                    }
                }
                Text {
                    objectName: "vacio"
                    visible: pagina.filtrados.length === 0
                    text: Tema.t("modsEmpty")
                    color: Tema.textoTenue
                    font.pixelSize: 13
                    topPadding: 8
                    bottomPadding: 8
                }
            }

            // Plan checks.
            Rectangle {
                id: comprobaciones
                objectName: "comprobaciones"
                readonly property var lista: pagina.modelo ? pagina.modelo.diagnostics : []
                visible: lista.length > 0
                width: parent.width
                height: visible ? listaDiag.implicitHeight + 28 : 0
                radius: 8
                color: "#16181d"
                border.color: Tema.borde
                Column {
                    id: listaDiag
                    objectName: "listaDiag"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 14
                    spacing: 6
                    Text {
                        text: Tema.t("modsDiagTitle").toUpperCase()
                        color: Tema.textoTenue
                        font.pixelSize: 11
                        font.letterSpacing: 1.5
                        font.weight: Font.DemiBold
                    }
                    Repeater {
                        model: comprobaciones.lista
                        delegate: Text {
                            required property var modelData
                            objectName: "diagnostico"
                            width: listaDiag.width
                            text: "\u2022 " + (modelData.message || "")
                            textFormat: Text.PlainText
                            color: modelData.severity === "warning" ? Tema.aviso : Tema.mal
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            Text {
                objectName: "mensaje"
                width: parent.width
                readonly property var error: pagina.modelo ? pagina.modelo.lastError : ({})
                readonly property var nota: pagina.modelo ? pagina.modelo.notice : ({})
                visible: text.length > 0
                text: error.clave ? Tema.tf(error.clave, error.detalle)
                                  : nota.clave ? Tema.tf(nota.clave, nota.detalle) : ""
                textFormat: Text.PlainText
                color: error.clave ? Tema.mal : Tema.textoTenue
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }

            Text {
                objectName: "pie"
                width: parent.width
                text: Tema.t(pagina.modelo && pagina.modelo.pythonReady ? "modsScope" : "modsNoPython")
                color: Tema.textoTenue
                font.pixelSize: 11
                wrapMode: Text.Wrap
            }
        }
    }

    // Dropping archives or folders anywhere on the page installs them.
    DropArea {
        id: soltar

        objectName: "soltar"
        anchors.fill: parent
        onEntered: (drag) => {
            drag.accepted = true;
            drag.action = Qt.CopyAction;
        }
        onDropped: (drop) => {
            drop.accept(Qt.CopyAction);
            if (drop.hasUrls)
                pagina.instalarSoltados(drop.urls);
        }

        Rectangle {
            objectName: "capaSoltar"
            anchors.fill: parent
            visible: soltar.containsDrag
            radius: 10
            color: "#e6121419"
            border.width: 2
            border.color: Tema.oro
            Text {
                anchors.centerIn: parent
                text: Tema.t("modsDropHere")
                color: Tema.oroClaro
                font.pixelSize: 20
                font.bold: true
            }
        }
    }
}
