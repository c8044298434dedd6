// True from the first frame of the window it is in, for what that frame does not show: the
// embers' particles, and the layers that keep an idle frame cheap (made for the first frame,
// each would cost it an offscreen pass and, on a first start, shaders of its own).
import QtQuick

Item {
    id: marca

    visible: false

    property bool pasado: false

    Connections {
        target: marca.Window.window
        enabled: !marca.pasado
        function onFrameSwapped() { marca.pasado = true; }
    }
}
