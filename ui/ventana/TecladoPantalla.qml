// The on-screen keyboard for text entered from a controller: Qt's virtual keyboard along the
// window's bottom edge, over pages and dialogs. Made the first time a controller focuses a text
// field (see Main.qml); it shows while the input method is asked for and the last input came
// from the controller, and hides on a key or pointer press. While it shows, the D-pad moves a
// highlight over its keys, A presses the highlighted key and B puts the keyboard away.
import QtQuick
import QtQuick.VirtualKeyboard
import Velkarn

InputPanel {
    id: panel

    readonly property bool mostrado: panel.active && Navegacion.mando
    // The key the controller's A presses.
    property Item elegida: null

    objectName: "tecladoPantalla"
    width: parent ? parent.width : 0
    y: mostrado ? parent.height - height : parent.height
    visible: y < parent.height

    Behavior on y { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

    Binding {
        target: Navegacion
        property: "panelTexto"
        value: panel.mostrado ? panel : null
    }

    onMostradoChanged: if (!mostrado) elegida = null

    // The keys of the layout shown, in reading order.
    function teclas() {
        const lista = [];
        const recoger = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const hijo = item.children[i];
                if (!hijo.visible)
                    continue;
                if (hijo.keyType !== undefined && hijo.enabled && hijo.width > 0)
                    lista.push(hijo);
                else
                    recoger(hijo);
            }
        };
        recoger(panel.keyboard);
        return lista;
    }

    // A key as a press and release of its own on the keyboard would send it.
    function pulsar(k) {
        if (!k.noKeyEvent) {
            const mayusculas = InputContext.uppercase;
            InputContext.inputEngine.virtualKeyClick(k.key, mayusculas ? k.text.toUpperCase() : k.text,
                                                     mayusculas ? Qt.ShiftModifier : 0);
        }
        k.clicked();
    }

    // One key of the controller; true when the keyboard took it.
    function tecla(codigo) {
        if (codigo === Qt.Key_Escape) {
            Navegacion.ocultarTeclado();
            return true;
        }
        const lista = teclas();
        if (lista.length === 0)
            return false;
        if (!elegida || lista.indexOf(elegida) < 0) {
            // The first press shows where the highlight starts.
            elegida = lista[0];
            return true;
        }
        if (codigo === Qt.Key_Return) {
            pulsar(elegida);
            return true;
        }
        const direccion = codigo === Qt.Key_Up ? Navegacion.Arriba
                        : codigo === Qt.Key_Down ? Navegacion.Abajo
                        : codigo === Qt.Key_Left ? Navegacion.Izquierda : Navegacion.Derecha;
        const siguiente = Navegacion.vecino(lista, elegida, direccion);
        if (siguiente)
            elegida = siguiente;
        return true;
    }

    Rectangle {
        objectName: "teclaElegida"
        readonly property point donde: panel.elegida ? panel.elegida.mapToItem(panel, 0, 0) : Qt.point(0, 0)
        visible: !!panel.elegida
        x: donde.x - 1
        y: donde.y - 1
        width: panel.elegida ? panel.elegida.width + 2 : 0
        height: panel.elegida ? panel.elegida.height + 2 : 0
        z: 10
        radius: 6
        color: "transparent"
        border.width: 3
        border.color: Tema.oroClaro
    }
}
