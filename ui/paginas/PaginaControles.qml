// The Controls page: the controller layout and Escape option, the controller buttons and the
// keyboard and mouse bindings action by action, and the in-game shortcuts. A click on a slot
// opens the capture layer, which takes the next key, mouse button or controller button.
import QtQuick
import QtQuick.Controls.Basic
import "../reglas/Teclas.js" as Teclas
import QtQuick.Templates as T
import Velkarn

Item {
    id: pagina

    objectName: "paginaControles"

    property var ajustes

    // The maps as saved, re-read whenever the settings change.
    readonly property var mapa: Teclas.leer(ajustes ? String(ajustes.teclas || "") : "")
    readonly property var mapaMando: Teclas.leerMando(ajustes ? String(ajustes.mando || "") : "",
                                                      ajustes ? ajustes.controlesDov5 : true)

    // The capture: the action and slot being captured ("" when closed) and its kind.
    property string capturaAccion: ""
    property int capturaIndice: 0
    property bool capturaMando: false
    readonly property bool capturando: capturaAccion !== ""

    readonly property bool hayMando: typeof mando !== "undefined" && !!mando && mando.conectado

    function mayusculas(texto) {
        return String(texto).toLocaleUpperCase(Qt.locale(Tema.idioma === "tr" ? "tr_TR" : "en_US"));
    }

    function etiqueta(id) {
        return Tema.t("acc_" + id);
    }

    // The warning of a slot holding `codigo` for action `id`.
    function avisoDe(id, codigo, esMando) {
        if (codigo <= 0)
            return "";
        if (esMando) {
            const otras = Teclas.conflictosMando(mapaMando, id, codigo);
            return otras.length > 0 ? Tema.tf("conflicto", otras.map(etiqueta).join(", ")) : "";
        }
        if (Teclas.reservada(codigo))
            return Tema.t("reservadaAviso");
        const otras = Teclas.conflictos(mapa, id, codigo);
        return otras.length > 0 ? Tema.tf("conflicto", otras.map(etiqueta).join(", ")) : "";
    }

    function guardar(nuevo, esMando) {
        if (esMando)
            ajustes.mando = JSON.stringify(nuevo);
        else
            ajustes.teclas = JSON.stringify(nuevo);
    }

    function codigos(id, esMando) {
        const lista = (esMando ? mapaMando : mapa)[id];
        return Array.isArray(lista) ? lista : [];
    }

    // Opens the capture for slot `indice` of `id`; an empty slot past the held codes fills the
    // next free one.
    function abrirCaptura(id, indice, esMando) {
        capturaAccion = id;
        capturaIndice = Math.min(indice, codigos(id, esMando).length);
        capturaMando = esMando;
        if (esMando)
            mando.escuchar(true);
        capa.open();
    }

    function cerrarCaptura() {
        if (capturaMando && typeof mando !== "undefined" && mando)
            mando.escuchar(false);
        capturaAccion = "";
        capturaMando = false;
        capa.close();
    }

    // Assigns `codigo` to the captured slot (nothing for 0) and closes the capture.
    function asignarCaptura(codigo) {
        if (!capturando)
            return;
        if (codigo > 0) {
            const esMando = capturaMando;
            guardar(Teclas.asignar(esMando ? mapaMando : mapa, capturaAccion, capturaIndice, codigo), esMando);
        }
        cerrarCaptura();
    }

    function borrarSlot(id, indice, esMando) {
        if (indice < codigos(id, esMando).length)
            guardar(Teclas.asignar(esMando ? mapaMando : mapa, id, indice, 0), esMando);
    }

    // Scrolls so that the keyboard heading (below its 22-pixel gap) sits 8 pixels below the top,
    // or lower when its "Default keys" would land on `origen` (the button just clicked, where the
    // pointer is): a second click of the player never falls on a destructive button.
    function irAlTeclado(origen) {
        let destino = seccionTeclado.y + seccionTeclado.espacioArriba - 8;
        if (origen) {
            const margen = 12;
            const zona = origen.mapToItem(desplazable, 0, 0);
            const boton = seccionTeclado.boton;
            const arriba = seccionTeclado.y + boton.y - destino;
            if (arriba < zona.y + origen.height + margen && arriba + boton.height > zona.y - margen)
                destino = seccionTeclado.y + boton.y - (zona.y + origen.height + margen);
        }
        desplazable.contentY = Math.max(0, Math.min(destino, desplazable.contentHeight - desplazable.height));
        // The focus goes with the view, to the first key (not "Default keys", just above it).
        const primera = seccionTeclado.boton.nextItemInFocusChain(true);
        if (primera)
            primera.forceActiveFocus(Qt.TabFocusReason);
    }

    // Asks before the keyboard's (`esMando` false) or the controller's map goes back to its
    // defaults.
    function pedirRestablecer(esMando) {
        confirmarRestablecer.esMando = esMando;
        confirmarRestablecer.open();
    }

    function restablecer(esMando) {
        if (esMando)
            ajustes.mando = "";
        else
            ajustes.teclas = "";
    }

    Connections {
        target: typeof mando !== "undefined" ? mando : null
        enabled: pagina.capturando && pagina.capturaMando
        function onBoton(codigo) { pagina.asignarCaptura(codigo); }
    }

    component Encabezado: Item {
        id: encabezado

        property string texto
        property bool conBoton: false
        property bool botonHabilitado: true
        property string nombreBoton
        // The gap above the heading, part of this item.
        readonly property int espacioArriba: 22
        readonly property Item boton: botonEnc
        signal pulsado()

        width: parent ? parent.width : 600
        height: espacioArriba + Math.max(tituloEnc.implicitHeight, conBoton ? 36 : 0)

        Text {
            id: tituloEnc
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.bottomMargin: encabezado.conBoton ? 8 : 0
            text: pagina.mayusculas(encabezado.texto)
            color: Tema.oroClaro
            font.family: Tema.fuenteTitulo
            font.pixelSize: 17
            font.bold: true
        }

        BotonSecundario {
            id: botonEnc
            objectName: encabezado.nombreBoton
            peligro: true
            visible: encabezado.conBoton
            enabled: encabezado.botonHabilitado
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            text: Tema.t("tecladoRestablecer")
            onClicked: encabezado.pulsado()
        }
    }

    component TituloGrupo: Item {
        property string clave
        width: parent ? parent.width : 600
        height: 18 + textoGrupo.implicitHeight + 4
        Text {
            id: textoGrupo
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 4
            text: pagina.mayusculas(Tema.t(parent.clave))
            color: Tema.oro
            font.family: Tema.fuenteTitulo
            font.pixelSize: 14
            font.bold: true
            font.letterSpacing: 2
        }
    }

    component FilaAccion: Rectangle {
        id: filaAccion

        property string accion
        property bool esMando: false
        readonly property var fila: Teclas.accion(accion)
        readonly property var lista: pagina.codigos(accion, esMando)
        readonly property string boton: fila ? fila.boton : ""

        objectName: (esMando ? "mando_" : "tecla_") + accion
        width: parent ? parent.width : 600
        height: 42
        radius: 5
        color: sobre.hovered ? "#181b21" : "transparent"

        HoverHandler { id: sobre }

        Rectangle {
            id: pildora
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 58
            height: 24
            radius: 12
            color: "#1c1f26"
            border.width: 1
            border.color: Tema.borde
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: filaAccion.boton
                color: Tema.texto
                font.pixelSize: filaAccion.boton.length > 4 ? 10 : 12
            }
        }

        Text {
            textFormat: Text.PlainText
            anchors.left: pildora.right
            anchors.leftMargin: 14
            anchors.right: slots.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: pagina.etiqueta(filaAccion.accion)
            color: Tema.texto
            font.pixelSize: 14
            elide: Text.ElideRight
        }

        Row {
            id: slots
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Repeater {
                model: 2

                TeclaAsignable {
                    required property int index
                    readonly property int valor: index < filaAccion.lista.length ? filaAccion.lista[index] : 0

                    objectName: "slot" + index
                    esMando: filaAccion.esMando
                    codigo: valor
                    aviso: pagina.avisoDe(filaAccion.accion, valor, filaAccion.esMando)
                    conflicto: aviso.length > 0
                    capturando: pagina.capturaAccion === filaAccion.accion
                                && pagina.capturaMando === filaAccion.esMando
                                && pagina.capturaIndice === index
                    onElegir: pagina.abrirCaptura(filaAccion.accion, index, filaAccion.esMando)
                    onBorrar: pagina.borrarSlot(filaAccion.accion, index, filaAccion.esMando)
                }
            }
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

            Fila {
                objectName: "tecladoAtajo"
                titulo: Tema.t("tecladoAtajo")
                descripcion: pagina.hayMando ? Tema.t("tecladoAtajoMando") : Tema.t("tecladoAtajoDesc")
                BotonSecundario {
                    id: botonAtajo
                    objectName: "tecladoAtajoBoton"
                    anchors.right: parent.right
                    text: Tema.t("tecladoAtajoBoton")
                    onClicked: pagina.irAlTeclado(botonAtajo)
                }
            }

            Fila {
                objectName: "mandoEsquema"
                titulo: Tema.t("mandoEsquema")
                descripcion: Tema.t("mandoEsquemaDesc")
                Selector {
                    objectName: "selector"
                    anchors.right: parent.right
                    width: 290
                    opciones: [
                        { texto: Tema.t("mandoModerno"), valor: true },
                        { texto: Tema.t("mandoClasico"), valor: false }
                    ]
                    valor: pagina.ajustes ? pagina.ajustes.controlesDov5 : true
                    onElegido: (v) => {
                        pagina.ajustes.controlesDov5 = !!v;
                        pagina.ajustes.mando = "";
                    }
                }
            }

            Fila {
                objectName: "escSalir"
                titulo: Tema.t("escSalir")
                descripcion: Tema.t("escSalirDesc")
                separador: false
                Interruptor {
                    objectName: "interruptor"
                    checked: !!pagina.ajustes && pagina.ajustes.escSalir
                    onToggled: pagina.ajustes.escSalir = checked
                }
            }

            Encabezado {
                texto: Tema.t("mandoTitulo")
                conBoton: true
                nombreBoton: "restablecerMando"
                botonHabilitado: !!pagina.ajustes && String(pagina.ajustes.mando || "") !== ""
                onPulsado: pagina.pedirRestablecer(true)
            }

            Item { width: 1; height: 8 }

            Text {
                objectName: "estadoMando"
                text: pagina.hayMando ? "\u25cf  " + Tema.t("mandoConectado") + (mando.nombre ? " \u00b7 " + mando.nombre : "")
                                      : "\u25cb  " + Tema.t("mandoNinguno")
                textFormat: Text.PlainText
                color: pagina.hayMando ? Tema.bien : Tema.aviso
                font.pixelSize: 13
            }

            Item { width: 1; height: 6 }

            Text {
                width: parent.width
                text: Tema.t("mandoDesc")
                color: Tema.textoSuave
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }

            Repeater {
                model: ["grupoCombate", "grupoPoderes", "grupoMenus"]

                Column {
                    id: grupoM
                    required property string modelData
                    width: contenido.width

                    TituloGrupo { clave: grupoM.modelData }

                    Repeater {
                        model: Teclas.accionesMando.filter(id => Teclas.grupoMando(id) === grupoM.modelData)
                        FilaAccion {
                            required property string modelData
                            accion: modelData
                            esMando: true
                        }
                    }
                }
            }

            Encabezado {
                id: seccionTeclado
                objectName: "seccionTeclado"
                texto: Tema.t("tecladoTitulo")
                conBoton: true
                nombreBoton: "restablecerTeclado"
                onPulsado: pagina.pedirRestablecer(false)
            }

            Item { width: 1; height: 8 }

            Text {
                width: parent.width
                text: Tema.t("tecladoDesc")
                color: Tema.textoSuave
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }

            Repeater {
                model: Teclas.grupos

                Column {
                    id: grupoT
                    required property string modelData
                    width: contenido.width

                    TituloGrupo { clave: grupoT.modelData }

                    Repeater {
                        model: Teclas.acciones.filter(a => a.grupo === grupoT.modelData).map(a => a.id)
                        FilaAccion {
                            required property string modelData
                            accion: modelData
                        }
                    }
                }
            }

            Encabezado { texto: Tema.t("teclasSistema") }

            Item { width: 1; height: 10 }

            Grid {
                columns: 3
                columnSpacing: 28
                rowSpacing: 10
                Repeater {
                    model: [{ tecla: "F11", clave: "tPantalla" }, { tecla: "F1", clave: "tPanel" },
                            { tecla: "F2", clave: "tTrucos" }]
                    Row {
                        required property var modelData
                        spacing: 10
                        Tecla { texto: modelData.tecla }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Tema.t(modelData.clave)
                            color: Tema.textoSuave
                            font.pixelSize: 13
                        }
                    }
                }
            }
        }
    }

    DialogoConfirmar {
        id: confirmarRestablecer

        property bool esMando: false

        objectName: "confirmarRestablecer"
        titulo: Tema.t(esMando ? "restablecerMandoTitulo" : "restablecerTecladoTitulo")
        texto: Tema.t(esMando ? "restablecerMandoTexto" : "restablecerTecladoTexto")
        textoAceptar: Tema.t("tecladoRestablecer")
        onAceptado: pagina.restablecer(esMando)
    }

    // While a capture listens, the controller's presses are the capture's, not the window's.
    Binding {
        target: Navegacion
        property: "capturando"
        value: capa.visible
    }

    // The capture layer: modal over the whole window; it closes only through the capture.
    Popup {
        id: capa

        objectName: "captura"
        parent: T.Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : pagina.width
        height: parent ? parent.height : pagina.height
        modal: true
        focus: true
        closePolicy: Popup.NoAutoClose
        padding: 0
        background: Rectangle { color: "#c8060709" }
        T.Overlay.modal: Item {}

        onOpened: receptor.forceActiveFocus()

        contentItem: Item {
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onPressed: (e) => {
                    if (pagina.capturaMando)
                        pagina.cerrarCaptura();
                    else
                        pagina.asignarCaptura(Teclas.desdeRaton(e.button));
                }
            }

            Item {
                id: receptor
                objectName: "receptor"
                anchors.fill: parent
                focus: true
                Keys.onPressed: (e) => {
                    e.accepted = true;
                    if (e.isAutoRepeat || !pagina.capturando)
                        return;
                    if (e.key === Qt.Key_Escape) {
                        pagina.cerrarCaptura();
                        return;
                    }
                    if (pagina.capturaMando)
                        return;
                    pagina.asignarCaptura(Teclas.desdeEvento(e, lanzador.capacidades.codigosXkb));
                }
            }

            // As tall as its texts need: the title wraps where a language's is longer than a line.
            Rectangle {
                anchors.centerIn: parent
                width: 470
                height: Math.max(190, columnaCaptura.implicitHeight + 48)
                radius: 8
                color: "#14161b"
                border.width: 1
                border.color: Tema.oro

                Column {
                    id: columnaCaptura
                    anchors.centerIn: parent
                    width: parent.width - 48
                    spacing: 16

                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: pagina.mayusculas(Tema.t("capturaTitulo"))
                        color: Tema.oroClaro
                        font.family: Tema.fuenteTitulo
                        font.pixelSize: 22
                        font.bold: true
                        font.letterSpacing: 2
                    }

                    Text {
                        objectName: "capturaTexto"
                        textFormat: Text.PlainText
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: Tema.tf(pagina.capturaMando ? "capturaMandoDesc" : "capturaDesc",
                                      "\u00ab" + pagina.etiqueta(pagina.capturaAccion) + "\u00bb")
                        color: Tema.textoSuave
                        font.pixelSize: 14
                    }

                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 64
                        height: 4
                        color: Tema.oro
                        SequentialAnimation on opacity {
                            running: capa.visible
                            loops: Animation.Infinite
                            NumberAnimation { from: 0.25; to: 1; duration: 600 }
                            NumberAnimation { from: 1; to: 0.25; duration: 600 }
                        }
                    }
                }
            }
        }
    }
}
