// A numbered step of the Install page: a circle with the number (a check mark when done), the
// title beside it, the description and the step's controls indented under the title.
import QtQuick
import Velkarn

Item {
    id: paso

    property int numero: 1
    property string titulo
    property string descripcion
    property bool hecho: false
    default property alias contenido: controles.data

    width: parent ? parent.width : 640
    implicitHeight: columna.implicitHeight

    Rectangle {
        objectName: "circulo"
        width: 30
        height: 30
        radius: 15
        color: paso.hecho ? Tema.bien : "transparent"
        border.width: 2
        border.color: paso.hecho ? Tema.bien : Tema.oro

        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: paso.hecho ? "✔" : String(paso.numero)
            color: paso.hecho ? Tema.fondo : Tema.oro
            font.pixelSize: 14
            font.weight: Font.Bold
        }
    }

    Column {
        id: columna

        x: 42
        width: paso.width - 42
        spacing: 10

        Text {
            objectName: "tituloPaso"
            textFormat: Text.PlainText
            width: parent.width
            height: Math.max(30, implicitHeight)
            verticalAlignment: Text.AlignVCenter
            text: paso.titulo
            color: Tema.oroClaro
            font.pixelSize: 17
            font.weight: Font.Medium
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "descripcionPaso"
            textFormat: Text.PlainText
            width: parent.width
            visible: text.length > 0
            text: paso.descripcion
            color: Tema.textoSuave
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        Column {
            id: controles
            width: parent.width
            spacing: 10
        }
    }
}
