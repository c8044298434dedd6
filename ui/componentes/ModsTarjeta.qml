// One installed mod on the Mods page: its name and badge, package, type and priority, the
// description, author and homepage, what it overrides, its first issue with the count of the
// others, and on the right its switch and the Export button.
import QtQuick
import QtQuick.Controls.Basic
import Velkarn

Rectangle {
    id: tarjeta

    required property var mod
    property bool ocupado: false

    // The switch asks for a change; the page calls the model and the record answers back.
    signal cambiar(string key, bool on)
    signal exportar(string key)

    width: parent ? parent.width : 600
    implicitHeight: Math.max(columna.implicitHeight, derecha.implicitHeight) + 32
    height: implicitHeight
    radius: 8
    color: mod.enabled ? "#1b1e25" : "#16181d"
    border.width: 1
    border.color: mod.enabled ? Tema.bordeClaro : Tema.borde

    Column {
        id: columna

        anchors.left: parent.left
        anchors.right: derecha.left
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 8

        Row {
            spacing: 10
            width: parent.width

            Text {
                objectName: "nombre"
                text: tarjeta.mod.name || ""
                textFormat: Text.PlainText
                color: Tema.texto
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                width: Math.min(implicitWidth, parent.width - insignia.width - 10)
                anchors.verticalCenter: parent.verticalCenter
            }

            Rectangle {
                id: insignia

                objectName: "insignia"
                readonly property string texto: Tema.t(tarjeta.mod.valid ? "modsValid" : "modsInvalid")
                width: textoInsignia.implicitWidth + 14
                height: 20
                radius: 4
                color: tarjeta.mod.valid ? "#1c3a2a" : "#3a1714"
                anchors.verticalCenter: parent.verticalCenter

                Text {
                    id: textoInsignia
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: insignia.texto
                    color: tarjeta.mod.valid ? Tema.bien : Tema.mal
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }
        }

        Text {
            objectName: "datos"
            width: parent.width
            text: (tarjeta.mod.mod || "") + " · " + (tarjeta.mod.type || "") + " · "
                  + Tema.t("modsPriority") + " " + (tarjeta.mod.priority ?? 0)
            textFormat: Text.PlainText
            color: Tema.textoTenue
            font.pixelSize: 12
            elide: Text.ElideRight
        }

        Text {
            objectName: "descripcion"
            width: parent.width
            visible: text.length > 0
            text: tarjeta.mod.description || ""
            textFormat: Text.PlainText
            color: Tema.textoSuave
            font.pixelSize: 13
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Text {
            objectName: "autor"
            width: parent.width
            visible: !!(tarjeta.mod.author || tarjeta.mod.homepage)
            // Only what is set: no dangling separator when one of the two is missing.
            text: [tarjeta.mod.author, tarjeta.mod.homepage].filter(t => !!t).join(" · ")
            textFormat: Text.PlainText
            color: Tema.textoTenue
            font.pixelSize: 12
            elide: Text.ElideRight
        }

        Text {
            objectName: "capacidades"
            width: parent.width
            visible: (tarjeta.mod.capabilities || []).length > 0
            text: Tema.t("modsCapabilities") + " " + (tarjeta.mod.capabilities || []).join(", ")
            textFormat: Text.PlainText
            color: Tema.textoSuave
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "problemas"
            width: parent.width
            visible: (tarjeta.mod.issueCount || 0) > 0
            text: visible ? (tarjeta.mod.issueText || "")
                            + (tarjeta.mod.issueCount > 1 ? "  (+" + (tarjeta.mod.issueCount - 1) + ")" : "")
                          : ""
            textFormat: Text.PlainText
            color: Tema.mal
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }

    Row {
        id: derecha

        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        Item {
            width: 46
            height: 28
            Interruptor {
                id: interruptor
                objectName: "interruptor"
                anchors.verticalCenter: parent.verticalCenter
                checked: !!tarjeta.mod.enabled
                enabled: !!tarjeta.mod.valid && !tarjeta.ocupado
                opacity: enabled ? 1 : 0.4
                onToggled: {
                    const on = checked;
                    // Back to the record's state; the model's answer moves it for real.
                    checked = Qt.binding(() => !!tarjeta.mod.enabled);
                    tarjeta.cambiar(tarjeta.mod.key, on);
                }
            }
        }

        BotonSecundario {
            objectName: "exportar"
            width: 88
            height: 28
            implicitHeight: 28
            text: Tema.t("modsExport")
            enabled: !tarjeta.ocupado
            anchors.verticalCenter: parent.verticalCenter
            onClicked: tarjeta.exportar(tarjeta.mod.key)
        }
    }
}
