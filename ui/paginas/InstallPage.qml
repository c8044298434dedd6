// The Install page: get the build tools, add the disc images, install, each one click, with one
// progress block for whatever run the installer is doing; maintenance runs under More options.
// The page follows every run of the installer, also one another part of the launcher starts.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import "../reglas/Grafico.js" as Grafico
import "../reglas/Instalacion.js" as Instalacion
import Velkarn

Item {
    id: pagina

    objectName: "paginaInstalar"

    signal selectRegion(string selection)

    // Page state. The build's state and the run are the installer's; the page only adds what
    // the player chose here.
    readonly property var env: installer.environment
    property var discs: []
    readonly property var languages: installer.languages
    property string xdeltaFile
    property var pendingIsos: []
    property bool showLog: false
    property bool showMore: false
    property bool prepareFirstPlay: true
    property bool scanDisc: false
    readonly property var scanReport: installer.discScanReport
    readonly property bool rebuildNeeded: installer.needsRebuild
    readonly property bool pgoOn: installer.pgoApplied

    readonly property bool perfilGuiado: lanzador.capacidades.perfilGuiado === true
    readonly property bool herramientasDelSistema: lanzador.capacidades.herramientasDelSistema === true
    readonly property bool cpuOk: installer.cpuSupported()
    readonly property bool corriendo: installer.running
    readonly property bool identificando: installer.identifying
    readonly property var compatibles: Instalacion.compatibles(discs)
    readonly property bool canInstall: Instalacion.puedeInstalar(cpuOk, corriendo, identificando, discs, languages)

    // The run as the page shows it: while it goes, the step's name; once ended, how it ended.
    readonly property var fin: Instalacion.textoFin(installer.ending, installer.exitCode)
    readonly property string step: corriendo || installer.ending === "" ? installer.step : Tema.tf(fin.clave, fin.a)
    readonly property string status: installer.status
    readonly property int done: installer.done
    readonly property int total: installer.total
    readonly property bool lastOk: !fin.fallo
    readonly property var log: installer.ending === "scriptGone" ? installer.log.concat([Tema.t("instScriptGoneHelp")])
                                                                 : installer.log
    readonly property bool conCuenta: (corriendo && total > 0) || (!corriendo && installer.ending === "succeeded")
    readonly property real fraccion: !corriendo && installer.ending === "succeeded" ? 1
                                     : total > 0 ? Math.min(1, done / total) : 0

    function begin() {
        showLog = false;
    }

    function install() {
        if (!canInstall)
            return;
        begin();
        const isos = compatibles;
        const etapas = Instalacion.etapasInstalar({
            compatibles: isos, scanDisc: scanDisc, perfilGuiado: perfilGuiado,
            prepareFirstPlay: prepareFirstPlay, hilos: installer.cpuThreads()
        });
        installer.run(etapas, { isos: isos, config: "Release" });
    }

    function maintenance(etapas) {
        begin();
        installer.run(etapas, { config: "Release" });
    }

    function pickIsos(rutas) {
        if (rutas.length === 0)
            return;
        if (env.tools) {
            installer.identify(rutas);
            return;
        }
        // Reading an image needs the downloaded tools first.
        pendingIsos = pendingIsos.concat(rutas);
        begin();
        installer.run("tools", {});
    }

    function applyXdelta(base) {
        begin();
        const nombre = Instalacion.nombreParche(xdeltaFile);
        pendingIsos = [installer.repoRoot + "/data/mods/isos/" + nombre + ".iso"];
        installer.run("xdelta", { isos: [base], xdelta: xdeltaFile, config: "Release" });
    }

    function identifyPending() {
        if (pendingIsos.length === 0)
            return;
        const rutas = pendingIsos;
        pendingIsos = [];
        installer.identify(rutas);
    }

    Connections {
        target: installer

        function onFinished(ok, code) {
            if (pagina.fin.fallo)
                pagina.showLog = true;
            if (ok)
                pagina.identifyPending();
        }
        function onIdentified(lista) {
            pagina.discs = Instalacion.mezclarDiscos(pagina.discs, lista);
        }
    }

    FileDialog {
        id: dialogoIso
        objectName: "dialogoIso"
        title: Tema.t("instPickIso")
        fileMode: FileDialog.OpenFiles
        nameFilters: ["ISO / CHD (*.iso *.ISO *.chd *.CHD)", "* (*)"]
        onAccepted: {
            const rutas = [];
            for (let i = 0; i < selectedFiles.length; ++i)
                rutas.push(lanzador.rutaDesdeUrl(selectedFiles[i]));
            pagina.pickIsos(rutas);
        }
    }

    FileDialog {
        id: dialogoParche
        title: Tema.t("instXdelta")
        nameFilters: ["xdelta / VCDIFF (*.xdelta *.vcdiff)"]
        onAccepted: {
            pagina.xdeltaFile = lanzador.rutaDesdeUrl(selectedFile);
            dialogoBase.open();
        }
    }

    FileDialog {
        id: dialogoBase
        title: Tema.t("instXdeltaBase")
        nameFilters: ["ISO (*.iso)"]
        onAccepted: pagina.applyXdelta(lanzador.rutaDesdeUrl(selectedFile))
    }

    component Recuadro: Rectangle {
        property alias texto: textoRecuadro.text
        default property alias extra: columnaRecuadro.data

        width: parent.width
        height: columnaRecuadro.implicitHeight + 28
        color: "#2a1d0c"
        border.color: Tema.aviso
        radius: 6

        Column {
            id: columnaRecuadro
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 10

            Text {
                id: textoRecuadro
                width: parent.width
                color: Tema.texto
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
    }

    component FilaMantenimiento: Fila {
        id: filaM
        property string boton: Tema.t("instRun")
        property string nombreBoton
        signal ejecutar()
        anchoControl: 160
        BotonSecundario {
            objectName: filaM.nombreBoton
            anchors.right: parent.right
            text: filaM.boton
            onClicked: filaM.ejecutar()
        }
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
            spacing: 22

            Recuadro {
                objectName: "avisoCpu"
                visible: !pagina.cpuOk
                texto: Tema.t("instCpuUnsupported")
            }

            Recuadro {
                objectName: "avisoReconstruir"
                visible: pagina.rebuildNeeded && pagina.env.game === true && !pagina.corriendo
                texto: Tema.t("instUpdateRebuild")

                BotonSecundario {
                    objectName: "botonReconstruirActualizacion"
                    text: Tema.t("instUpdateRebuildRun")
                    onClicked: pagina.maintenance(Instalacion.etapasReconstruir(pagina.perfilGuiado, installer.cpuThreads()))
                }
            }

            Text {
                width: parent.width
                text: Tema.t("instIntro")
                color: Tema.textoSuave
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }

            InstalarPaso {
                objectName: "pasoHerramientas"
                numero: 1
                titulo: Tema.t("instToolsTitle")
                descripcion: Tema.t(pagina.herramientasDelSistema ? (pagina.env.tools ? "instLinuxToolsOk" : "instLinuxToolsDesc")
                                                 : (pagina.env.tools ? "instToolsOk" : "instToolsDesc"))
                hecho: pagina.env.tools === true

                BotonSecundario {
                    objectName: "botonHerramientas"
                    visible: !pagina.env.tools
                    enabled: !pagina.corriendo
                    text: Tema.t("instToolsGet")
                    onClicked: pagina.maintenance("tools")
                }
            }

            InstalarPaso {
                objectName: "pasoDisco"
                numero: 2
                titulo: Tema.t("instIsoTitle")
                descripcion: Tema.t("instDiscsDesc")
                hecho: pagina.compatibles.length > 0 || pagina.languages.length > 0

                Repeater {
                    model: pagina.discs

                    Column {
                        id: bloqueDisco
                        required property var modelData
                        readonly property bool bueno: modelData.compatible || modelData.playable

                        objectName: "disco"
                        width: parent.width
                        spacing: 4

                        // The mark in green or red, then the disc's label as the identifier
                        // reported it (plain text).
                        Row {
                            width: parent.width

                            Text {
                                id: marcaDisco
                                objectName: "marcaDisco"
                                text: bloqueDisco.bueno ? "✔  " : "✖  "
                                color: bloqueDisco.bueno ? Tema.bien : Tema.mal
                                font.pixelSize: 14
                            }
                            Text {
                                objectName: "etiquetaDisco"
                                width: parent.width - marcaDisco.width
                                textFormat: Text.PlainText
                                text: bloqueDisco.modelData.label || bloqueDisco.modelData.path
                                color: Tema.texto
                                font.pixelSize: 14
                                wrapMode: Text.Wrap
                            }
                        }
                        Text {
                            objectName: "detalleDisco"
                            width: parent.width
                            textFormat: Text.PlainText
                            text: Instalacion.detalleDisco(bloqueDisco.modelData, k => Tema.t(k))
                            color: Tema.textoTenue
                            font.pixelSize: 12
                            wrapMode: Text.WrapAnywhere
                        }
                        BotonSecundario {
                            visible: bloqueDisco.modelData.playable === true
                            enabled: !pagina.corriendo && !pagina.identificando && !lanzador.jugando
                            text: Tema.t("instSelectRegion")
                            onClicked: pagina.selectRegion(String(bloqueDisco.modelData.selection))
                        }
                    }
                }

                Repeater {
                    model: pagina.discs.length === 0 ? pagina.languages : []

                    Text {
                        required property var modelData
                        width: parent.width
                        textFormat: Text.PlainText
                        text: "●  " + modelData.label + "  (" + Tema.t("instQuality_" + modelData.quality) + ")"
                        color: Tema.texto
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                }

                Text {
                    objectName: "esperaHerramientas"
                    visible: pagina.pendingIsos.length > 0
                    width: parent.width
                    text: Tema.t("instIsoWaitTools")
                    color: Tema.aviso
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }

                Row {
                    spacing: 12

                    BotonSecundario {
                        objectName: "botonAnadirIso"
                        enabled: !pagina.corriendo && !pagina.identificando
                        text: Tema.t("instAddIso")
                        onClicked: dialogoIso.open()
                    }
                    BotonSecundario {
                        objectName: "botonLimpiarIso"
                        visible: pagina.discs.length > 0
                        enabled: !pagina.corriendo && !pagina.identificando
                        text: Tema.t("instClearIso")
                        onClicked: pagina.discs = []
                    }
                }

                Text {
                    visible: pagina.identificando
                    width: parent.width
                    text: Tema.t("instReadingDisc")
                    color: Tema.aviso
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }

            BotonSecundario {
                objectName: "botonCarpetaJuego"
                visible: pagina.env.game === true
                text: Tema.t("openGameExecutable")
                onClicked: installer.openRunnerFolder()
            }

            InstalarPaso {
                objectName: "pasoInstalar"
                numero: 3
                titulo: Tema.t(pagina.env.game ? "instGameReady" : "instInstallTitle")
                descripcion: Tema.t(pagina.env.game ? "instGameReadyDesc" : "instInstallDesc")
                hecho: pagina.env.game === true && !pagina.corriendo
                opacity: pagina.canInstall || pagina.corriendo || pagina.env.game ? 1 : 0.55

                Fila {
                    titulo: Tema.t("instDiscScanOption")
                    descripcion: Tema.t("instVu1DiscDesc")
                    anchoControl: 70
                    Interruptor {
                        objectName: "interruptorEscaneo"
                        anchors.right: parent.right
                        enabled: !pagina.corriendo
                        checked: pagina.scanDisc
                        onToggled: pagina.scanDisc = checked
                    }
                }

                Fila {
                    visible: pagina.perfilGuiado
                    titulo: Tema.t("instFirstPlay")
                    descripcion: Tema.t("instFirstPlayDesc")
                    anchoControl: 70
                    Interruptor {
                        objectName: "interruptorPrimeraPartida"
                        anchors.right: parent.right
                        checked: pagina.prepareFirstPlay
                        onToggled: pagina.prepareFirstPlay = checked
                    }
                }

                Row {
                    spacing: 12

                    BotonSecundario {
                        objectName: "botonInstalar"
                        enabled: pagina.canInstall
                        text: !pagina.env.game ? Tema.t("instInstall")
                              : Instalacion.hayRegional(pagina.languages) ? Tema.t("instRebuildPrimary")
                              : Tema.t("instRebuildAll")
                        onClicked: pagina.install()
                    }
                    BotonSecundario {
                        objectName: "botonCancelar"
                        visible: pagina.corriendo
                        peligro: true
                        text: Tema.t("instCancel")
                        onClicked: installer.cancel()
                    }
                }
            }

            // The progress block.
            Column {
                objectName: "bloqueProgreso"
                width: parent.width
                spacing: 10
                visible: pagina.corriendo || pagina.identificando || pagina.step.length > 0 || pagina.log.length > 0

                Text {
                    objectName: "lineaPaso"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: (pagina.identificando ? Tema.t("instReadingDisc")
                           : pagina.corriendo ? Instalacion.nombrePaso(pagina.step, k => Tema.t(k))
                           : pagina.step)
                          + (pagina.corriendo && pagina.total > 0 ? "  —  " + Math.round(100 * pagina.done / pagina.total) + "%" : "")
                    color: !pagina.corriendo && !pagina.lastOk ? Tema.mal : Tema.texto
                    font.pixelSize: 15
                    font.weight: Font.Medium
                    wrapMode: Text.Wrap
                }

                Text {
                    objectName: "lineaEstado"
                    width: parent.width
                    visible: pagina.corriendo && pagina.status.length > 0
                    textFormat: Text.PlainText
                    text: pagina.status
                    color: Tema.textoSuave
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }

                Rectangle {
                    objectName: "barra"
                    width: parent.width
                    height: 8
                    radius: 4
                    color: Tema.campo
                    border.color: Tema.borde
                    clip: true

                    Rectangle {
                        objectName: "relleno"
                        visible: pagina.conCuenta
                        height: parent.height
                        radius: 4
                        color: Tema.oro
                        width: parent.width * pagina.fraccion
                        Behavior on width { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
                    }

                    Rectangle {
                        id: barrido
                        objectName: "barrido"
                        readonly property bool activo: pagina.identificando || (pagina.corriendo && pagina.total === 0)
                        visible: activo
                        width: parent.width / 4
                        height: parent.height
                        radius: 4
                        color: Tema.oro
                        opacity: 0.8

                        SequentialAnimation on x {
                            running: barrido.activo && pagina.visible
                            loops: Animation.Infinite
                            NumberAnimation { from: 0; to: barrido.parent.width * 0.75; duration: 1200; easing.type: Easing.InOutSine }
                            NumberAnimation { from: barrido.parent.width * 0.75; to: 0; duration: 1200; easing.type: Easing.InOutSine }
                        }
                    }
                }

                BotonSecundario {
                    objectName: "botonLog"
                    visible: pagina.log.length > 0
                    text: Tema.t(pagina.showLog ? "instHideLog" : "instShowLog")
                    onClicked: pagina.showLog = !pagina.showLog
                }

                Rectangle {
                    width: parent.width
                    height: 200
                    visible: pagina.showLog && pagina.log.length > 0
                    color: Tema.campo
                    radius: 4

                    ListView {
                        id: vistaLog
                        objectName: "vistaLog"
                        anchors.fill: parent
                        anchors.margins: 8
                        clip: true
                        model: pagina.log
                        onCountChanged: positionViewAtEnd()
                        onVisibleChanged: if (visible) positionViewAtEnd()
                        delegate: Text {
                            required property string modelData
                            width: vistaLog.width
                            textFormat: Text.PlainText
                            text: modelData
                            color: Tema.textoSuave
                            font.family: "Consolas"
                            font.pixelSize: 12
                            wrapMode: Text.WrapAnywhere
                        }
                    }
                }
            }

            // More options.
            AbstractButton {
                objectName: "botonMas"
                implicitWidth: etiquetaMas.implicitWidth
                implicitHeight: 30
                onClicked: pagina.showMore = !pagina.showMore
                contentItem: Text {
                    id: etiquetaMas
                    text: (pagina.showMore ? "▾  " : "▸  ") + Tema.t("instMore")
                    color: Tema.oroClaro
                    font.pixelSize: 15
                    font.weight: Font.Medium
                    verticalAlignment: Text.AlignVCenter
                }
            }

            Column {
                objectName: "masOpciones"
                width: parent.width
                visible: pagina.showMore

                FilaMantenimiento {
                    titulo: Tema.t("instNative")
                    descripcion: Tema.t("instNativeDesc")
                    habilitada: !pagina.corriendo && pagina.env.game === true
                    onEjecutar: pagina.maintenance("native")
                }
                FilaMantenimiento {
                    titulo: Tema.t("instQuick")
                    descripcion: Tema.t("instQuickDesc")
                    habilitada: !pagina.corriendo && pagina.env.game === true
                    onEjecutar: pagina.maintenance("sync,build")
                }
                FilaMantenimiento {
                    titulo: Tema.t("instXdelta")
                    descripcion: Tema.t("instXdeltaDesc")
                    habilitada: !pagina.corriendo && pagina.env.tools === true
                    onEjecutar: dialogoParche.open()
                }
                FilaMantenimiento {
                    titulo: Tema.t("instVu1Disc")
                    descripcion: Tema.t("instVu1DiscDesc")
                    habilitada: !pagina.corriendo && pagina.env.game === true
                    onEjecutar: pagina.maintenance("vu1disc,native")
                }
                Text {
                    objectName: "informeEscaneo"
                    visible: pagina.scanReport.complete === true
                    width: parent.width
                    // The counts come from a file the scan writes: shown as numbers, never as markup.
                    text: Tema.tf("instDiscReport", Grafico.cuenta(pagina.scanReport.files),
                                  Grafico.cuenta(pagina.scanReport.blocks))
                    textFormat: Text.PlainText
                    color: Tema.textoSuave
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                FilaMantenimiento {
                    visible: pagina.perfilGuiado
                    titulo: Tema.t("instPgo")
                            + (pagina.env.game && !pagina.corriendo && pagina.pgoOn ? "  ·  " + Tema.t("instPgoOn")
                               : pagina.env.game ? "  ·  " + Tema.t("instPgoRec") : "")
                    descripcion: Tema.t("instPgoDesc")
                    habilitada: !pagina.corriendo && pagina.env.game === true
                    onEjecutar: pagina.maintenance("pgo")
                }
                FilaMantenimiento {
                    titulo: Tema.t("instRuntime")
                    descripcion: Tema.t(pagina.env.runtime ? "instRuntimeOk" : "instRuntimeMissing")
                    boton: Tema.t("instRuntimeUpdate")
                    nombreBoton: "botonReparar"
                    habilitada: !pagina.corriendo
                    onEjecutar: pagina.maintenance("tools,fetch")
                }
            }
        }
    }
}
