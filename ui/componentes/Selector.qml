// The drop-down. It shows the option whose `valor` matches `valor` (loosely: the number 16
// matches the text "16") and reports a choice through `elegido` without changing anything
// itself: the page writes the setting and the binding of `valor` moves the selection.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Velkarn

ComboBox {
    id: selector

    // Records { texto, valor, detalle (optional) }.
    property var opciones: []
    property var valor
    // The index of the option matching `valor`, or -1.
    readonly property int indiceActual: indiceDe(opciones, valor)

    signal elegido(var valor)

    // One entry of the open list: the option's text over its optional detail.
    component ContenidoOpcion: Item {
        id: contenido

        property string texto
        property string detalle
        property bool actual

        implicitHeight: columna.implicitHeight

        Column {
            id: columna

            x: 12
            width: contenido.width - 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Text {
                width: parent.width
                text: contenido.texto
                textFormat: Text.PlainText
                color: contenido.actual ? Tema.oroClaro : Tema.texto
                font.pixelSize: 14
                elide: Text.ElideRight
            }

            Text {
                width: parent.width
                visible: text.length > 0
                text: contenido.detalle
                textFormat: Text.PlainText
                color: Tema.textoTenue
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }
    }

    function iguales(a, b) {
        if (a === b)
            return true;
        if (a === undefined || a === null || b === undefined || b === null)
            return false;
        if (typeof a === "number" && typeof b === "string")
            return b.trim() !== "" && Number(b) === a;
        if (typeof a === "string" && typeof b === "number")
            return a.trim() !== "" && Number(a) === b;
        return String(a) === String(b);
    }

    function indiceDe(lista, buscado) {
        if (!lista)
            return -1;
        for (let i = 0; i < lista.length; ++i) {
            if (iguales(lista[i].valor, buscado))
                return i;
        }
        return -1;
    }

    width: parent ? parent.width : 290
    implicitWidth: 290
    implicitHeight: 38
    height: 38
    model: opciones
    textRole: "texto"
    currentIndex: indiceActual
    leftPadding: 12
    rightPadding: 32
    font.pixelSize: 14

    // A new option list (the same options in another language, say) makes the ComboBox reset
    // its index to the first entry without the binding noticing: point it back at `valor`.
    onModelChanged: currentIndex = Qt.binding(() => selector.indiceActual)

    onActivated: index => {
        // The control moved its own index; give the selection back to `valor`.
        currentIndex = Qt.binding(() => selector.indiceActual);
        if (index >= 0 && index < opciones.length)
            elegido(opciones[index].valor);
    }

    // Closed, Up and Down move the focus on (the D-pad walks past a drop-down without changing
    // it) and Enter opens the list; open, they walk the list and Enter or Space choose.
    Keys.onUpPressed: (e) => {
        if (popup.visible)
            e.accepted = false;
        else
            Navegacion.mover(Navegacion.Arriba);
    }
    Keys.onDownPressed: (e) => {
        if (popup.visible)
            e.accepted = false;
        else
            Navegacion.mover(Navegacion.Abajo);
    }
    // The list opens when Enter is let go: open at the release, the control would take the
    // release as the choice and close it again.
    property bool abrirAlSoltar: false
    Keys.onReturnPressed: (e) => pulsarEntrar(e)
    Keys.onEnterPressed: (e) => pulsarEntrar(e)
    Keys.onReleased: (e) => {
        if ((e.key === Qt.Key_Return || e.key === Qt.Key_Enter) && abrirAlSoltar) {
            abrirAlSoltar = false;
            popup.open();
            e.accepted = true;
        } else {
            e.accepted = false;
        }
    }
    function pulsarEntrar(e) {
        if (popup.visible) {
            e.accepted = false;
        } else {
            abrirAlSoltar = true;
            e.accepted = true;
        }
    }

    background: Rectangle {
        radius: 4
        color: selector.pressed ? Tema.panelClaro : Tema.campo
        border.width: 1
        border.color: selector.activeFocus || selector.popup.visible ? Tema.oro
                    : selector.hovered ? Tema.bordeClaro : Tema.borde

        Behavior on color { ColorAnimation { duration: 120 } }
        Behavior on border.color { ColorAnimation { duration: 120 } }
    }

    contentItem: Text {
        objectName: "textoMostrado"
        text: selector.currentIndex >= 0 ? selector.displayText : ""
        textFormat: Text.PlainText
        color: Tema.texto
        font: selector.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    indicator: Shape {
        x: selector.width - 12 - width
        y: (selector.height - height) / 2
        width: 10
        height: 6
        rotation: selector.popup.visible ? 180 : 0
        antialiasing: true

        Behavior on rotation { NumberAnimation { duration: 150 } }

        ShapePath {
            strokeColor: Tema.oro
            strokeWidth: 1.6
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            startX: 0.8; startY: 0.8
            PathLine { x: 5; y: 5.2 }
            PathLine { x: 9.2; y: 0.8 }
        }
    }

    delegate: ItemDelegate {
        id: opcion

        required property var modelData
        required property int index
        readonly property bool actual: index === selector.currentIndex

        width: ListView.view ? ListView.view.width : selector.width
        implicitHeight: Math.max(34, implicitContentHeight + 12)
        padding: 0
        highlighted: selector.highlightedIndex === index

        contentItem: ContenidoOpcion {
            texto: opcion.modelData.texto
            detalle: opcion.modelData.detalle || ""
            actual: opcion.actual
        }

        background: Rectangle {
            // The option the arrows rest on stands out in the accent's dark tint.
            color: opcion.highlighted ? "#3a1714" : opcion.hovered ? Tema.panelClaro : "transparent"

            Rectangle {
                width: 2
                height: parent.height
                visible: opcion.actual
                color: Tema.oro
            }
        }
    }

    popup: Popup {
        y: selector.height + 4
        width: selector.width
        implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 340)
        padding: 1

        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 110 }
        }
        exit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 90 }
        }

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: selector.popup.visible ? selector.delegateModel : null
            currentIndex: selector.highlightedIndex
            ScrollIndicator.vertical: ScrollIndicator {}
        }

        background: Rectangle {
            color: "#f214161b"
            border.width: 1
            border.color: Tema.bordeClaro
            radius: 4
        }
    }
}
