// The frame that pages 1 to 9 share: the title with its accent bar over a panel that holds the
// page itself.
import QtQuick

Item {
    id: marco

    property string titulo
    default property alias contenido: hueco.data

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

        Item {
            id: hueco
            anchors.fill: parent
            anchors.margins: 24
            anchors.rightMargin: 14
        }
    }
}
