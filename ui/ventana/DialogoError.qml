// The error dialog: a message, an optional detail in a monospace box, and the actions to open
// the log, preview and export the report archive (only after a failed play: `conInforme`) or
// close. Also serves as an information box.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Velkarn

Popup {
    id: dialogo

    property string texto
    property string detalle
    // Whether a failed play is what is told: only then is there a session to report.
    property bool conInforme: false

    anchors.centerIn: T.Overlay.overlay
    width: 560
    padding: 24
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape

    T.Overlay.modal: Rectangle { color: "#a0000000" }

    background: Rectangle {
        color: Tema.fondoAlto
        radius: 6
        border.color: Tema.mal
    }

    contentItem: ColumnLayout {
        spacing: 16

        Text {
            objectName: "texto"
            Layout.fillWidth: true
            text: dialogo.texto
            textFormat: Text.PlainText
            color: Tema.texto
            font.pixelSize: 15
            font.weight: Font.Medium
            wrapMode: Text.Wrap
        }

        Rectangle {
            Layout.fillWidth: true
            visible: dialogo.detalle !== ""
            implicitHeight: textoDetalle.implicitHeight + 20
            color: Tema.lateral
            border.color: Tema.borde
            radius: 4

            Text {
                id: textoDetalle
                objectName: "detalle"
                x: 10
                y: 10
                width: parent.width - 20
                text: dialogo.detalle
                textFormat: Text.PlainText
                color: Tema.textoSuave
                font.family: "monospace"
                font.pixelSize: 12
                wrapMode: Text.WrapAnywhere
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            BotonSecundario {
                objectName: "verRegistro"
                text: Tema.t("verRegistro")
                onClicked: lanzador.abrirRegistro()
            }
            BotonSecundario {
                objectName: "exportar"
                visible: dialogo.conInforme
                text: Tema.t("diagnosticsExport")
                onClicked: {
                    dialogo.close();
                    lanzador.prepararInforme();
                }
            }
            BotonSecundario {
                objectName: "entendido"
                text: Tema.t("entendido")
                onClicked: dialogo.close()
            }
        }
    }
}
