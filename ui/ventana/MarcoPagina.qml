// The frame that pages 1 to 9 share: the title with its accent bar over a panel that holds the
// page itself. The page is created the first time its frame is the current one, and kept
// afterwards, with its state.
import QtQuick
import Velkarn

Item {
    id: marco

    property string titulo
    // The page, and whether its frame is the one shown now.
    property Component pagina
    property bool actual: false
    property bool vista: false

    onActualChanged: if (actual) vista = true
    Component.onCompleted: if (actual) vista = true

    Text {
        id: cabecera
        x: 40
        y: 34
        text: marco.titulo
        color: "white"
        font.pixelSize: 30
        font.family: Tema.fuenteTitulo
        font.weight: Font.Black
    }

    Rectangle {
        id: acento
        anchors.left: cabecera.left
        anchors.top: cabecera.bottom
        anchors.topMargin: 6
        width: 36
        height: 3
        color: Tema.oro
    }

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 40
        anchors.rightMargin: 40
        anchors.bottomMargin: 30
        anchors.topMargin: acento.y + acento.height + 18
        radius: 12
        color: Tema.panel
        border.color: Tema.borde

        Loader {
            anchors.fill: parent
            anchors.margins: 24
            anchors.rightMargin: 14
            active: marco.vista
            sourceComponent: marco.pagina
        }
    }
}
