// A settings row: the title and its description on the left, the control on the right.
// The row's content is the control; it anchors itself to the control area's right edge.
// The control area is as wide as its widest control (at least `anchoControl`); when that leaves
// the texts less than `anchoTextoMinimo`, the control goes below the texts instead of over them.
import QtQuick
import Velkarn

Item {
    id: fila

    property string titulo
    property string descripcion
    property bool habilitada: true
    property bool separador: true
    property int anchoControl: 290
    property int anchoTextoMinimo: 240
    default property alias contenido: areaControl.data

    // The width the controls ask for: their natural widths, never read from the area itself.
    readonly property real anchoPedido: {
        let ancho = anchoControl;
        for (let i = 0; i < areaControl.children.length; ++i) {
            const hijo = areaControl.children[i];
            if (hijo.visible)
                ancho = Math.max(ancho, hijo.implicitWidth);
        }
        return ancho;
    }
    readonly property bool apilada: width > 0 && anchoPedido > width - 24 - anchoTextoMinimo

    width: parent ? parent.width : implicitWidth
    implicitWidth: 640
    implicitHeight: apilada ? textos.implicitHeight + 10 + areaControl.height + 26
                            : Math.max(textos.implicitHeight, areaControl.height) + 26
    enabled: habilitada
    opacity: habilitada ? 1 : 0.45

    Column {
        id: textos

        anchors.left: parent.left
        anchors.right: fila.apilada ? parent.right : areaControl.left
        anchors.rightMargin: fila.apilada ? 0 : 24
        y: fila.apilada ? 13 : (fila.height - height) / 2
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
        y: fila.apilada ? textos.y + textos.height + 10 : (fila.height - height) / 2
        width: fila.apilada ? Math.min(fila.anchoPedido, fila.width) : fila.anchoPedido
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
