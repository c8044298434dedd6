// A section heading of the settings pages: accent colour, title font, spaced capitals.
import QtQuick
import Velkarn

Item {
    property alias texto: etiqueta.text

    width: parent ? parent.width : implicitWidth
    implicitWidth: etiqueta.implicitWidth
    implicitHeight: etiqueta.implicitHeight + 22

    Text {
        id: etiqueta

        anchors.bottom: parent.bottom
        color: Tema.oro
        font.family: Tema.fuenteTitulo
        font.pixelSize: 13
        font.bold: true
        font.letterSpacing: 2
    }
}
