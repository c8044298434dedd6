// The full-window loading screen over the sidebar and the pages while the pipeline compiles or
// records the game: one bar from the start of the run to its end, the time left, the current
// step, the player's loading pictures (else the cover) cross-fading, and rotating tips. It
// follows the installer by itself, whoever started the run; at the end it offers PLAY, or shows
// the failure with the log. While it shows it holds the focus (see Navegacion.capa): its main
// button has it, Tab and the arrows stay on its buttons, and Escape closes it once the run has
// ended.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import "../reglas/Carga.js" as Carga
import Velkarn

Item {
    id: carga

    property string portada
    // The desktop's side of a run (the program's `avisos`: taskbar progress and the notice at its
    // end), or null.
    property var avisos: null

    signal jugar()

    // "" (hidden), "running", "done", "failed" or "cancelled".
    property string estado
    property var plan: []
    property int actual: -1
    property int hechos: 0
    property int total: 0
    property string estadoTexto
    property double inicio: 0
    property double inicioPaso: 0
    property double ahora: 0
    // The run's log as the installer keeps it, with the help line when the script was removed.
    readonly property var registro: installer.ending === "scriptGone"
                                    ? installer.log.concat([Tema.t("instScriptGoneHelp")]) : installer.log
    property bool verRegistro: false
    property real progressValue: 0
    property int dica: 1

    readonly property bool corriendo: estado === "running"
    readonly property real fraccionMostrada: estado === "done" ? 1 : progressValue
    readonly property string idActual: actual >= 0 && actual < plan.length ? plan[actual].id : ""
    readonly property real restante: corriendo
        ? Carga.restante(plan, actual, hechos, total, Math.max(0, (ahora - inicioPaso) / 1000)) : -1
    readonly property bool conGrabacion: plan.some(p => p.id === "record")

    property var fotos: []
    property int indiceFoto: 0
    property bool frenteA: true

    // The button the focus takes: PLAY once ready, Close after a failure or a cancellation, and
    // while the run goes the log's button (Cancel would end a long run at a stray Enter).
    readonly property Item principal: estado === "done" ? botonJugar
                                      : estado === "running" ? botonRegistro
                                      : estado !== "" ? botonCerrar : null

    // Shown at once and faded in; fading out it takes nothing.
    visible: estado !== "" || opacity > 0
    enabled: estado !== ""
    opacity: estado !== "" ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 300 } }

    // Escape no button took: the screen closes once the run has ended; while it runs, Cancel
    // gets the focus (and asks for one more press).
    function escapar() {
        if (corriendo)
            botonCancelar.forceActiveFocus(Qt.TabFocusReason);
        else if (estado !== "")
            cerrar();
    }

    // The run's progress on the taskbar entry; its end in a notice when the window is not the
    // active one. Every end takes the progress away, a cancellation too.
    function avisarEstado() {
        if (!avisos)
            return;
        if (estado === "running")
            avisos.progreso(0);
        else if (estado === "done")
            avisos.terminado(Tema.t("cargaListo"), Tema.t(conGrabacion ? "cargaListoDesc" : "cargaListoDescSimple"));
        else if (estado === "failed")
            avisos.terminado(installer.ending === "scriptGone" ? Tema.t("instScriptGone")
                                                               : Tema.tf("instFailed", installer.exitCode),
                             Tema.t("cargaFalloDesc"));
        else if (estado === "cancelled")
            avisos.sinProgreso();
    }

    // A new state brings its main button (PLAY once ready, Close once cancelled) the focus held
    // on the screen; a dialog open over it keeps its own.
    function enfocarPrincipal() {
        if (!principal || principal.activeFocus || Navegacion.capa !== carga || !Window.window)
            return;
        const dialogos = T.Overlay.overlay;
        let f = Window.window.activeFocusItem;
        while (f && f !== carga && f !== dialogos)
            f = f.parent;
        if (f !== dialogos)
            principal.forceActiveFocus(Qt.TabFocusReason);
    }

    onFraccionMostradaChanged: if (avisos && estado === "running") avisos.progreso(fraccionMostrada)
    onEstadoChanged: {
        avisarEstado();
        // After the bindings of the new state (which buttons show, which one is the main one).
        trasEstado.restart();
    }

    Timer {
        id: trasEstado
        interval: 0
        onTriggered: carga.enfocarPrincipal()
    }

    function empezar() {
        plan = Carga.plan(installer.stages);
        actual = -1;
        hechos = 0;
        total = 0;
        estadoTexto = "";
        verRegistro = false;
        inicio = inicioPaso = ahora = Date.now();
        progressValue = 0;
        leerFotos();
        estado = "running";
    }

    function actualizarProgreso() {
        progressValue = Carga.progreso(progressValue, plan, actual, hechos, total);
    }

    function siguienteDica() {
        dica = dica % 12 + 1;
    }

    function cerrar() {
        estado = "";
    }

    function tituloPaso() {
        if (Carga.esGrabacion(idActual)) {
            const r = Carga.relojGrabacion(hechos, total);
            return Tema.tf("cargaPasoGrabarReloj", r[0], r[1]);
        }
        const clave = Carga.nombrePaso(idActual);
        return clave ? Tema.t(clave) : "";
    }

    function textoRestante() {
        const r = Carga.textoRestante(restante);
        return r ? Tema.tf(r.clave, r.a, r.b) : "";
    }

    function leerFotos() {
        const arte = installer.loadingArt();
        if (arte.length > 0)
            fotos = arte;
        else if (portada.length > 0)
            fotos = [lanzador.urlDesdeRuta(portada)];
        else
            fotos = [];
    }

    onPortadaChanged: if (visible) leerFotos()

    // Made by the window when a long run starts: that run is followed from its start.
    Component.onCompleted: if (installer.running && Carga.esLarga(installer.stages)) empezar()

    onFotosChanged: {
        indiceFoto = 0;
        frenteA = true;
        capaA.source = fotos.length > 0 ? fotos[0] : "";
        capaB.source = fotos.length > 1 ? fotos[1] : "";
    }

    Connections {
        target: installer

        function onRunningChanged() {
            if (installer.running && Carga.esLarga(installer.stages))
                carga.empezar();
        }
        function onStepChanged(s) {
            if (!carga.corriendo)
                return;
            carga.estadoTexto = "";
            const ahora = Date.now();
            const c = Carga.cambioPaso(carga.plan, carga.actual, s, ahora, carga.inicioPaso);
            carga.plan = c.plan;
            if (!c.cambiado)
                return;
            carga.actual = c.actual;
            carga.hechos = 0;
            carga.total = 0;
            carga.inicioPaso = ahora;
            carga.ahora = ahora;
            carga.actualizarProgreso();
        }
        function onProgress(d, t) {
            if (!carga.corriendo || carga.actual < 0 || !Carga.cuentaValida(d, t))
                return;
            carga.hechos = d;
            carga.total = t;
            carga.actualizarProgreso();
        }
        function onStatusText(t) {
            if (carga.corriendo)
                carga.estadoTexto = t;
        }
        function onFinished(ok, code) {
            if (!carga.corriendo)
                return;
            carga.ahora = Date.now();
            if (ok) {
                carga.estado = "done";
            } else if (installer.ending === "cancelled") {
                // Asked for by the player: no failure, no log unfolded.
                carga.estado = "cancelled";
            } else {
                carga.estado = "failed";
                carga.verRegistro = true;
            }
        }
    }

    Timer {
        interval: 1000
        repeat: true
        running: carga.corriendo
        onTriggered: carga.ahora = Date.now()
    }

    Timer {
        interval: 10000
        repeat: true
        running: carga.corriendo
        onTriggered: cambioDica.restart()
    }

    Timer {
        interval: 9000
        repeat: true
        running: carga.visible && carga.fotos.length > 1
        onTriggered: {
            carga.frenteA = !carga.frenteA;
            carga.indiceFoto = (carga.indiceFoto + 1) % carga.fotos.length;
            precarga.restart();
        }
    }

    Timer {
        id: precarga
        interval: 1700
        onTriggered: {
            const siguiente = carga.fotos[(carga.indiceFoto + 1) % carga.fotos.length];
            (carga.frenteA ? capaB : capaA).source = siguiente;
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Tema.fondo
    }

    component Capa: Image {
        id: capa
        property bool delante: false
        property bool activa: false
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: false
        opacity: delante ? 0.85 : 0
        Behavior on opacity { NumberAnimation { duration: 1500; easing.type: Easing.InOutQuad } }
        transformOrigin: Item.Center
        NumberAnimation on scale {
            running: capa.delante && capa.activa
            from: 1; to: 1.08; duration: 9000
        }
    }

    Capa {
        id: capaA
        objectName: "capaA"
        delante: carga.frenteA && carga.fotos.length > 0
        activa: carga.visible
    }

    Capa {
        id: capaB
        objectName: "capaB"
        delante: !carga.frenteA && carga.fotos.length > 1
        activa: carga.visible
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#300b0c0f" }
            GradientStop { position: 0.45; color: "#900b0c0f" }
            GradientStop { position: 1; color: Tema.fondo }
        }
    }

    Ascuas {
        anchors.fill: parent
        activas: carga.visible
        intensidad: carga.fotos.length > 0 ? 0.6 : 1.2
    }

    // Nothing underneath takes clicks or hover while the screen is up.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (rueda) => rueda.accepted = true
    }

    Column {
        id: columna

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 56
        anchors.rightMargin: 56
        anchors.bottomMargin: 44
        spacing: 14

        Text {
            text: "KALDRITH"
            color: Tema.oroClaro
            font.family: Tema.fuenteTitulo
            font.pixelSize: 15
            font.bold: true
            font.letterSpacing: 8
        }

        Text {
            objectName: "tituloCarga"
            textFormat: Text.PlainText
            width: parent.width
            text: carga.estado === "done" ? Tema.t("cargaListo")
                  : carga.estado === "cancelled" ? Tema.t("instCancelled")
                  : carga.estado === "failed" ? (installer.ending === "scriptGone" ? Tema.t("instScriptGone")
                                                                                  : Tema.tf("instFailed", installer.exitCode))
                  : Tema.t("cargaTitulo")
            color: carga.estado === "failed" ? Tema.mal : Tema.texto
            font.family: Tema.fuenteTitulo
            font.pixelSize: 38
            font.weight: Font.Black
            wrapMode: Text.Wrap
        }

        Rectangle {
            objectName: "tarjetaDica"
            visible: carga.corriendo
            width: Math.min(760, parent.width)
            height: columnaDica.implicitHeight + 28
            radius: 6
            color: "#cc14161b"
            border.color: Tema.borde

            Column {
                id: columnaDica
                x: 16
                y: 14
                width: parent.width - 32
                spacing: 6

                Text {
                    text: Tema.t("cargaDica")
                    color: Tema.oro
                    font.pixelSize: 12
                    font.bold: true
                    font.letterSpacing: 2
                }
                Text {
                    id: textoDica
                    objectName: "textoDica"
                    width: parent.width
                    text: Tema.t("cargaDica" + carga.dica)
                    color: Tema.texto
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                }
            }

            SequentialAnimation {
                id: cambioDica
                NumberAnimation { target: textoDica; property: "opacity"; to: 0; duration: 400 }
                ScriptAction { script: carga.siguienteDica() }
                NumberAnimation { target: textoDica; property: "opacity"; to: 1; duration: 400 }
            }
        }

        Item {
            visible: carga.corriendo
            width: parent.width
            height: Math.max(tituloPaso.implicitHeight, porcentaje.implicitHeight)

            Text {
                id: tituloPaso
                objectName: "tituloPaso"
                textFormat: Text.PlainText
                anchors.left: parent.left
                anchors.right: porcentaje.left
                anchors.rightMargin: 12
                text: carga.tituloPaso()
                color: Tema.texto
                font.pixelSize: 16
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            Text {
                id: porcentaje
                objectName: "porcentaje"
                textFormat: Text.PlainText
                anchors.right: parent.right
                text: Math.floor(100 * carga.fraccionMostrada) + "%"
                color: Tema.oroClaro
                font.pixelSize: 16
                font.bold: true
            }
        }

        Rectangle {
            objectName: "barraCarga"
            width: parent.width
            height: 10
            radius: 5
            color: Tema.campo
            border.color: Tema.borde

            Rectangle {
                objectName: "rellenoCarga"
                height: parent.height
                radius: 5
                width: parent.width * carga.fraccionMostrada
                color: carga.estado === "failed" ? Tema.mal : carga.estado === "done" ? Tema.bien : Tema.oro
                Behavior on width { NumberAnimation { duration: 600; easing.type: Easing.OutCubic } }
            }
        }

        Row {
            visible: carga.corriendo
            width: parent.width
            spacing: 18

            Text {
                id: textoRestante
                objectName: "restante"
                textFormat: Text.PlainText
                text: carga.textoRestante()
                color: Tema.textoSuave
                font.pixelSize: 13
            }
            Text {
                id: textoTranscurrido
                objectName: "transcurrido"
                textFormat: Text.PlainText
                text: Tema.tf("cargaTranscurrido", Carga.reloj((carga.ahora - carga.inicio) / 1000))
                color: Tema.textoTenue
                font.pixelSize: 13
            }
            Text {
                objectName: "estadoCarga"
                width: Math.max(0, parent.width - textoRestante.width - textoTranscurrido.width - 36)
                text: carga.estadoTexto
                textFormat: Text.PlainText
                color: Tema.textoTenue
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }

        Text {
            objectName: "descripcionCarga"
            width: parent.width
            visible: carga.estado !== "cancelled"
            text: Tema.t(carga.corriendo ? "cargaUsarPc"
                         : carga.estado === "failed" ? "cargaFalloDesc"
                         : carga.conGrabacion ? "cargaListoDesc" : "cargaListoDescSimple")
            color: Tema.textoSuave
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        Row {
            spacing: 12

            BotonJugar {
                id: botonJugar
                objectName: "botonJugarCarga"
                visible: carga.estado === "done"
                width: 290
                text: Tema.t("jugar")
                onClicked: {
                    carga.estado = "";
                    carga.jugar();
                }
            }
            BotonSecundario {
                id: botonRegistro
                objectName: "botonRegistro"
                anchors.verticalCenter: parent.verticalCenter
                text: Tema.t(carga.verRegistro ? "instHideLog" : "instShowLog")
                onClicked: carga.verRegistro = !carga.verRegistro
            }
            BotonSecundario {
                id: botonCancelar
                objectName: "botonCancelarCarga"
                anchors.verticalCenter: parent.verticalCenter
                visible: carga.corriendo
                peligro: true
                text: Tema.t("instCancel")
                onClicked: installer.cancel()
            }
            BotonSecundario {
                id: botonCerrar
                objectName: "botonCerrarCarga"
                anchors.verticalCenter: parent.verticalCenter
                visible: carga.estado === "done" || carga.estado === "failed" || carga.estado === "cancelled"
                text: Tema.t("cerrar")
                onClicked: carga.cerrar()
            }
        }

        Rectangle {
            visible: carga.verRegistro
            width: parent.width
            height: 190
            radius: 4
            color: "#e615171c"
            border.color: Tema.borde

            ListView {
                id: vistaRegistro
                objectName: "registroCarga"
                anchors.fill: parent
                anchors.margins: 8
                clip: true
                model: carga.registro
                onCountChanged: positionViewAtEnd()
                onVisibleChanged: if (visible) positionViewAtEnd()
                delegate: Text {
                    required property string modelData
                    width: vistaRegistro.width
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
}
