// A settings row: the title and its description on the left, the control on the right.
// The row's content is the control; it anchors itself to the control area's right edge.
import QtQuick
import Velkarn

Item {
    id: fila

    property string titulo
    property string descripcion
    property bool habilitada: true
    property bool separador: true
    property int anchoControl: 290
    default property alias contenido: areaControl.data

    width: parent ? parent.width : implicitWidth
    implicitWidth: 640
    implicitHeight: Math.max(textos.implicitHeight, areaControl.height) + 26
    enabled: habilitada
    opacity: habilitada ? 1 : 0.45

    Column {
        id: textos

        anchors.left: parent.left
        anchors.right: areaControl.left
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Text {
            objectName: "titulo"
            width: parent.width
            text: fila.titulo
            textFormat: Text.PlainText
            color: Tema.texto
            font.pixelSize: 15
            font.weight: Font.Medium
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "descripcion"
            width: parent.width
            visible: text.length > 0
            text: fila.descripcion
            textFormat: Text.PlainText
            color: Tema.textoTenue
            font.pixelSize: 13
            lineHeight: 1.1
            wrapMode: Text.Wrap
        }
    }

    Item {
        id: areaControl

        objectName: "areaControl"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: fila.anchoControl
        // The tallest control, whatever its place: a control centred in this area would make
        // childrenRect depend on the area's own height.
        height: {
            let alto = 0;
            for (let i = 0; i < children.length; ++i)
                alto = Math.max(alto, children[i].visible ? children[i].height : 0);
            return alto;
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        visible: fila.separador
        color: Tema.borde
        opacity: 0.6
    }
}
