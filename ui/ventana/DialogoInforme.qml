// The report preview: what the diagnostics archive will hold before it is written. The files
// with their sizes, the chosen file's text (monospace, its redaction tokens highlighted), the
// tokens counted by kind, switches that leave out the runtime logs and the metrics, and the
// actions Copy summary, Cancel and Export. The back-end object is lanzador.informe.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Velkarn

Popup {
    id: dialogo

    readonly property var informe: lanzador.informe

    // The summary went to the clipboard since the dialog opened.
    property bool copiado: false

    // "<path> 3 · <user> 1 · …": the tokens are the same in every language.
    function lineaRecuentos(r) {
        if (!r)
            return "";
        return Tema.t("informeReemplazos") + " "
            + ["path", "user", "host", "ip", "email", "mac", "secret"].map(k => "<" + k + "> " + (r[k] || 0)).join(" · ");
    }

    function copiarResumen() {
        copiado = informe.copiarResumen();
    }

    // Sized from the window's overlay: the dialog is made by a loader of no size of its own
    // (DialogoDiferido), which must not be what its size follows.
    parent: T.Overlay.overlay
    anchors.centerIn: T.Overlay.overlay
    width: Math.min(980, (parent ? parent.width : 1040) - 60)
    height: Math.min(680, (parent ? parent.height : 660) - 60)
    padding: 22
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    // Above the error dialog it may be opened from.
    z: 20

    onOpened: copiado = false
    onClosed: informe.cerrar()

    T.Overlay.modal: Rectangle { color: "#a0000000" }

    background: Rectangle {
        color: Tema.fondoAlto
        radius: 6
        border.color: Tema.borde
    }

    Connections {
        target: lanzador
        function onInformeAbierto() { dialogo.open(); }
        function onDiagnosticsExported() { dialogo.close(); }
        function onError() { dialogo.close(); }
    }

    // What the dialog holds is made the first time it opens: a start that never shows a report
    // pays nothing for it.
    property bool hecho: false
    onAboutToShow: hecho = true

    contentItem: Loader {
        active: dialogo.hecho
        sourceComponent: Component {
            ColumnLayout {
                spacing: 12

                Text {
                    objectName: "titulo"
                    text: Tema.t("informeTitulo")
                    textFormat: Text.PlainText
                    color: Tema.texto
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }

                Text {
                    Layout.fillWidth: true
                    text: Tema.t("informeDesc")
                    textFormat: Text.PlainText
                    color: Tema.textoSuave
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 12

                    // The files, each with its size; those left out dimmed at the end.
                    Rectangle {
                        Layout.preferredWidth: 230
                        Layout.fillHeight: true
                        color: Tema.lateral
                        border.color: Tema.borde
                        radius: 4

                        ListView {
                            id: listaArchivos
                            objectName: "archivos"
                            anchors.fill: parent
                            anchors.margins: 4
                            clip: true
                            model: dialogo.informe.archivos
                            delegate: Rectangle {
                                id: filaArchivo
                                required property var modelData
                                objectName: "archivo_" + modelData.nombre
                                width: ListView.view.width
                                height: 40
                                radius: 3
                                color: modelData.nombre === dialogo.informe.seleccionado ? Tema.campo
                                     : zona.containsMouse ? Tema.fondoAlto : "transparent"
                                opacity: modelData.incluido ? 1 : 0.45

                                Text {
                                    x: 10
                                    y: 4
                                    width: parent.width - 20
                                    text: filaArchivo.modelData.nombre
                                    textFormat: Text.PlainText
                                    color: Tema.texto
                                    font.pixelSize: 13
                                    font.strikeout: !filaArchivo.modelData.incluido
                                    elide: Text.ElideRight
                                }
                                Text {
                                    x: 10
                                    y: 21
                                    width: parent.width - 20
                                    text: filaArchivo.modelData.tamano
                                          + (filaArchivo.modelData.incluido ? "" : " · " + Tema.t("informeFuera"))
                                    textFormat: Text.PlainText
                                    color: Tema.textoTenue
                                    font.pixelSize: 11
                                    elide: Text.ElideRight
                                }
                                MouseArea {
                                    id: zona
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    onClicked: dialogo.informe.seleccionar(filaArchivo.modelData.nombre)
                                }
                            }
                            ScrollBar.vertical: ScrollBar {}
                        }
                    }

                    // The chosen file's text, one row per line, tokens highlighted.
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        color: "#0d0f13"
                        border.color: Tema.borde
                        radius: 4

                        ListView {
                            id: vista
                            objectName: "texto"
                            property real anchoMaximo: 0
                            anchors.fill: parent
                            anchors.margins: 6
                            clip: true
                            visible: !dialogo.informe.cargando && dialogo.informe.error === ""
                            model: dialogo.informe.lineas
                            contentWidth: Math.max(width, anchoMaximo)
                            flickableDirection: Flickable.HorizontalAndVerticalFlick
                            boundsBehavior: Flickable.StopAtBounds
                            onModelChanged: anchoMaximo = 0
                            delegate: Item {
                                id: filaLinea
                                required property string texto
                                required property var trozos
                                required property int omitidas
                                width: Math.max(vista.width, piezas.implicitWidth + 8)
                                height: 17
                                onWidthChanged: if (width > vista.anchoMaximo) vista.anchoMaximo = width

                                Text {
                                    visible: filaLinea.omitidas > 0
                                    x: 4
                                    text: Tema.tf("informeOmitidas", filaLinea.omitidas)
                                    textFormat: Text.PlainText
                                    color: Tema.aviso
                                    font.family: "monospace"
                                    font.pixelSize: 12
                                    font.italic: true
                                }
                                Row {
                                    id: piezas
                                    x: 4
                                    visible: filaLinea.omitidas === 0
                                    Repeater {
                                        model: filaLinea.trozos
                                        delegate: Text {
                                            id: pieza
                                            required property var modelData
                                            text: modelData.texto
                                            textFormat: Text.PlainText
                                            color: modelData.tipo === "" ? Tema.textoSuave : "#17130a"
                                            font.family: "monospace"
                                            font.pixelSize: 12
                                            font.weight: modelData.tipo === "" ? Font.Normal : Font.DemiBold

                                            Rectangle {
                                                z: -1
                                                anchors.fill: parent
                                                anchors.margins: -1
                                                radius: 2
                                                visible: pieza.modelData.tipo !== ""
                                                color: Tema.oro
                                            }
                                        }
                                    }
                                }
                            }
                            ScrollBar.vertical: ScrollBar {}
                            ScrollBar.horizontal: ScrollBar {}
                        }

                        Text {
                            objectName: "estado"
                            anchors.centerIn: parent
                            width: parent.width - 40
                            visible: !vista.visible
                            horizontalAlignment: Text.AlignHCenter
                            text: dialogo.informe.cargando ? Tema.t("informeCargando") : dialogo.informe.error
                            textFormat: Text.PlainText
                            color: dialogo.informe.cargando ? Tema.textoSuave : Tema.mal
                            font.pixelSize: 13
                            wrapMode: Text.Wrap
                        }
                    }
                }

                Text {
                    objectName: "recuentos"
                    Layout.fillWidth: true
                    text: dialogo.lineaRecuentos(dialogo.informe.recuentos)
                    textFormat: Text.PlainText
                    color: Tema.texto
                    font.family: "monospace"
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 24

                    Repeater {
                        model: [
                            { nombre: "sinRegistros", clave: "informeSinRegistros" },
                            { nombre: "sinMetricas", clave: "informeSinMetricas" }
                        ]
                        delegate: RowLayout {
                            id: opcion
                            required property var modelData
                            spacing: 10
                            Item {
                                implicitWidth: 46
                                implicitHeight: 24
                                Interruptor {
                                    objectName: opcion.modelData.nombre
                                    enabled: dialogo.informe.listo && !dialogo.informe.exportando
                                    checked: dialogo.informe[opcion.modelData.nombre]
                                    onToggled: {
                                        dialogo.informe[opcion.modelData.nombre] = checked;
                                        // The back-end holds the choice: follow it again.
                                        checked = Qt.binding(() => dialogo.informe[opcion.modelData.nombre]);
                                    }
                                }
                            }
                            Text {
                                text: Tema.t(opcion.modelData.clave)
                                textFormat: Text.PlainText
                                color: Tema.texto
                                font.pixelSize: 13
                            }
                        }
                    }
                }

                Item {
                    Layout.fillWidth: true
                    implicitHeight: 36

                    Row {
                        anchors.left: parent.left
                        spacing: 12
                        BotonSecundario {
                            objectName: "copiarResumen"
                            text: Tema.t("informeCopiarResumen")
                            enabled: dialogo.informe.listo
                            onClicked: dialogo.copiarResumen()
                        }
                        Text {
                            objectName: "copiado"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: dialogo.copiado
                            text: Tema.t("informeResumenCopiado")
                            textFormat: Text.PlainText
                            color: Tema.bien
                            font.pixelSize: 13
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        spacing: 8
                        BotonSecundario {
                            objectName: "cancelar"
                            text: Tema.t("cancelar")
                            enabled: !dialogo.informe.exportando
                            onClicked: dialogo.close()
                        }
                        BotonSecundario {
                            objectName: "exportar"
                            text: Tema.t("informeExportar")
                            enabled: dialogo.informe.listo && !dialogo.informe.exportando
                            onClicked: dialogo.informe.exportar()
                        }
                    }
                }
            }
        }
    }
}
