// The Cheats page: the F2 notice with "Turn all off", then one switch per cheat. The saved list
// `trucos` is always rewritten in the table's order and holds only the ids of the table.
import QtQuick
import QtQuick.Controls.Basic
import Velkarn

Item {
    id: pagina

    property var ajustes

    // The cheat ids in the order of the rows and of the saved list.
    readonly property var ids: ["inmortal", "un_golpe", "magia", "furia", "orbes", "mejoras",
                                "poderes", "medidores", "extras"]
    readonly property var activos: ajustes && ajustes.trucos
                                   ? String(ajustes.trucos).split(",").map(s => s.trim()).filter(s => s.length > 0)
                                   : []
    readonly property bool algunoActivo: ids.some(id => activos.indexOf(id) >= 0)

    // Writes `trucos` anew with `id` turned on or off: the ids of the table that are on after the
    // change, in table order; unknown saved ids are dropped.
    function cambiar(id, encendido) {
        const lista = ids.filter(t => t === id ? encendido : activos.indexOf(t) >= 0);
        ajustes.trucos = lista.join(",");
    }

    function apagarTodos() {
        ajustes.trucos = "";
    }

    Flickable {
        id: desplazable

        objectName: "desplazable"
        anchors.fill: parent
        contentHeight: contenido.implicitHeight + 10
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: contenido

            width: desplazable.width - 16
            spacing: 8

            Rectangle {
                objectName: "avisoF2"
                width: parent.width
                height: filaAviso.implicitHeight + 24
                color: "#191c22"
                border.width: 1
                border.color: Tema.borde
                radius: 5

                Row {
                    id: filaAviso

                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 12

                    Tecla {
                        id: teclaF2
                        texto: "F2"
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    Text {
                        width: filaAviso.width - teclaF2.width - (apagar.visible ? apagar.width + 12 : 0) - 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tema.t("trucosAviso")
                        color: Tema.textoSuave
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }

                    BotonSecundario {
                        id: apagar
                        objectName: "trucosApagar"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: pagina.algunoActivo
                        text: Tema.t("trucosApagar")
                        onClicked: pagina.apagarTodos()
                    }
                }
            }

            Repeater {
                model: pagina.ids

                Fila {
                    id: filaTruco

                    required property string modelData
                    required property int index

                    objectName: "truco_" + modelData
                    titulo: Tema.t("truco_" + modelData)
                    descripcion: Tema.t("truco_" + modelData + "Desc")
                    separador: index < pagina.ids.length - 1

                    Interruptor {
                        objectName: "interruptor"
                        checked: pagina.activos.indexOf(filaTruco.modelData) >= 0
                        onToggled: pagina.cambiar(filaTruco.modelData, checked)
                    }
                }
            }
        }
    }
}
