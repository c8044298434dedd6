// One binding slot of an action: a key (or mouse button) or a controller button. A left click
// asks to capture a new binding, a right click asks to clear it; the warning shows as a tooltip.
import QtQuick
import QtQuick.Controls.Basic
import "../reglas/Teclas.js" as Teclas
import Velkarn

Item {
    id: slot

    property int codigo: 0
    property bool conflicto: false
    property bool capturando: false
    property string aviso
    property bool esMando: false

    signal elegir()
    signal borrar()

    // Space or Enter captures a new binding; Delete, Backspace or the context action (Y) clears it.
    activeFocusOnTab: true
    Keys.onSpacePressed: slot.elegir()
    Keys.onDeletePressed: slot.borrar()
    Keys.onBackPressed: slot.borrar()
    Keys.onMenuPressed: slot.borrar()
    Keys.onPressed: (e) => {
        if (e.key === Qt.Key_Backspace) {
            slot.borrar();
            e.accepted = true;
        } else {
            e.accepted = false;
        }
    }

    implicitWidth: 108
    implicitHeight: 32
    width: 108
    height: 32

    Rectangle {
        objectName: "fondo"
        anchors.fill: parent
        radius: 5
        color: slot.capturando ? "#3a1714" : zona.containsMouse ? "#262a32" : "#16191e"
        border.width: slot.capturando ? 2 : 1
        border.color: slot.capturando ? Tema.oro
                    : slot.conflicto ? Tema.aviso
                    : zona.containsMouse ? Tema.bordeClaro : Tema.borde
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 1
        height: 3
        radius: 2
        visible: slot.codigo > 0
        color: "#08090b"
    }

    Text {
        objectName: "etiqueta"
        textFormat: Text.PlainText
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        // A long key or button name shrinks before it is cut.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 10
        font.pixelSize: 13
        font.weight: Font.DemiBold
        text: slot.capturando ? "\u2026"
            : slot.esMando ? Teclas.nombreMando(slot.codigo)
            : Teclas.nombre(slot.codigo, (k) => Tema.t(k))
        color: slot.conflicto ? Tema.aviso : slot.codigo > 0 ? Tema.oroClaro : Tema.textoTenue
    }

    Rectangle {
        objectName: "punto"
        visible: slot.conflicto
        width: 7
        height: 7
        radius: 3.5
        color: Tema.aviso
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 4
    }

    MouseArea {
        id: zona

        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: (e) => {
            if (e.button === Qt.RightButton)
                slot.borrar();
            else
                slot.elegir();
        }
    }

    ToolTip.visible: (zona.containsMouse || (slot.activeFocus && Navegacion.teclado)) && slot.aviso.length > 0
    ToolTip.delay: 300
    ToolTip.text: slot.aviso
}
