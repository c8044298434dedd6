// The layout check's test-only copy of the window's confirmation (ui/ventana/DialogoConfirmar.qml)
// with two faults it can plant: a width that comes out negative (`anchoPlantado`, taken from the
// window's width as a loader of no size would give it) and a label on the confirming button
// that does not fit and is not elided (`etiquetaPlantada`). Neither planted, it is the
// confirmation as the window has it, and the check finds nothing.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Velkarn

Popup {
    id: dialogo

    property string titulo
    property string texto
    // The confirming button's text: the action itself ("Delete", "Default keys").
    property string textoAceptar: Tema.t("entendido")

    // Added to the width (negative: the width comes out below zero).
    property real anchoPlantado: 0
    // The confirming button's text instead of textoAceptar, when set.
    property string etiquetaPlantada

    signal aceptado()

    function aceptar() {
        close();
        aceptado();
    }

    parent: T.Overlay.overlay
    anchors.centerIn: T.Overlay.overlay
    width: anchoPlantado < 0 ? Math.min(520, anchoPlantado) : Math.min(520, parent ? parent.width - 48 : 520)
    padding: 24
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    T.Overlay.modal: Rectangle { color: "#a0000000" }

    background: Rectangle {
        color: Tema.fondoAlto
        radius: 6
        border.color: Tema.mal
    }

    onOpened: cancelar.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 16

        Text {
            objectName: "titulo"
            Layout.fillWidth: true
            text: dialogo.titulo
            textFormat: Text.PlainText
            color: Tema.texto
            font.pixelSize: 17
            font.bold: true
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "texto"
            Layout.fillWidth: true
            visible: text !== ""
            text: dialogo.texto
            textFormat: Text.PlainText
            color: Tema.textoSuave
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            BotonSecundario {
                id: cancelar
                objectName: "cancelar"
                text: Tema.t("cancelar")
                Keys.onReturnPressed: dialogo.close()
                Keys.onEnterPressed: dialogo.close()
                onClicked: dialogo.close()
            }
            BotonSecundario {
                objectName: "aceptar"
                peligro: true
                text: dialogo.etiquetaPlantada !== "" ? dialogo.etiquetaPlantada : dialogo.textoAceptar
                onClicked: dialogo.aceptar()
            }
        }
    }
}
