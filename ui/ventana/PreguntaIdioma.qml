// The language question: which prepared game language to play, asked when several exist and
// none is chosen. Choosing one stores it and plays.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Velkarn

Popup {
    id: pregunta

    property var entradas: []

    signal elegido(string codigo)

    anchors.centerIn: T.Overlay.overlay
    width: 420
    padding: 24
    modal: true
    focus: true

    T.Overlay.modal: Rectangle { color: "#a0000000" }

    background: Rectangle {
        color: Tema.fondoAlto
        radius: 8
        border.color: Tema.borde
    }

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            Layout.fillWidth: true
            text: Tema.t("langQuestion")
            color: Tema.texto
            font.pixelSize: 17
            font.bold: true
            wrapMode: Text.Wrap
        }

        Repeater {
            model: pregunta.entradas
            delegate: BotonSecundario {
                required property var modelData
                objectName: "idioma_" + modelData.language
                Layout.fillWidth: true
                text: modelData.label
                onClicked: pregunta.elegido(modelData.language)
            }
        }

        Text {
            Layout.fillWidth: true
            text: Tema.t("langRemember")
            color: Tema.textoTenue
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }
}
