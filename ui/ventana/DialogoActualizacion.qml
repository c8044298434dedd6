// The update offer: the version on offer, what can be done about it, and the way to its page.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Velkarn

Popup {
    id: dialogo

    property var oferta: null
    property bool jugando: false
    property bool construyendo: false

    readonly property string url: oferta && oferta.url ? oferta.url : ""

    anchors.centerIn: T.Overlay.overlay
    width: 520
    padding: 24
    modal: true
    focus: true

    T.Overlay.modal: Rectangle { color: "#a0000000" }

    background: Rectangle {
        color: "#14161b"
        radius: 8
        border.color: Tema.oro
    }

    contentItem: ColumnLayout {
        spacing: 14

        Text {
            Layout.fillWidth: true
            text: Tema.tf("actualizarTitulo", dialogo.oferta ? dialogo.oferta.version : "")
            textFormat: Text.PlainText
            color: Tema.oroClaro
            font.pixelSize: 18
            font.bold: true
            wrapMode: Text.Wrap
        }

        Text {
            Layout.fillWidth: true
            text: dialogo.jugando ? Tema.t("actualizarJugando")
                : dialogo.url !== "" ? Tema.t("actualizarDesc") : Tema.t("actualizarSinZip")
            color: Tema.textoSuave
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            BotonSecundario {
                text: Tema.t("actualizarAhora")
                visible: dialogo.url !== ""
                enabled: !dialogo.jugando && !dialogo.construyendo
                onClicked: {
                    installer.applyUpdate(dialogo.url, dialogo.oferta.sha256 || "", dialogo.oferta.version);
                    dialogo.close();
                }
            }
            BotonSecundario {
                text: Tema.t("actualizarNovedades")
                enabled: !!(dialogo.oferta && dialogo.oferta.page)
                onClicked: Qt.openUrlExternally(dialogo.oferta.page)
            }
            BotonSecundario {
                text: Tema.t("instCancel")
                onClicked: dialogo.close()
            }
        }
    }
}
