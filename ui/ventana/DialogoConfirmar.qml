// Asks before a destructive action: a title naming what is lost, a sentence, Cancel and the
// action's own button in the danger style. `aceptado` is emitted only through that button;
// Escape, a click outside and Cancel close it with nothing done. Cancel has the focus, so a
// stray Enter or Space never confirms.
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

    signal aceptado()

    function aceptar() {
        close();
        aceptado();
    }

    parent: T.Overlay.overlay
    anchors.centerIn: T.Overlay.overlay
    width: Math.min(520, parent ? parent.width - 48 : 520)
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
                text: dialogo.textoAceptar
                onClicked: dialogo.aceptar()
            }
        }
    }
}
