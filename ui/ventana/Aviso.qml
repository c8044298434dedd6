// The transient notice: a pill that fades in, stays and fades out. A new notice replaces the
// text at once and starts over. It is never wider than `anchoMaximo`; a longer text wraps.
import QtQuick
import Velkarn

Rectangle {
    id: tostada

    property string texto
    property real anchoMaximo: 600

    // Shows the notice with the current text, restarting its animation.
    function mostrar() {
        animacion.stop();
        opacity = 0;
        animacion.start();
    }

    width: Math.min(etiqueta.implicitWidth + 36, anchoMaximo)
    height: Math.max(30, etiqueta.height + 10)
    radius: 8
    color: "#ee14161b"
    border.color: Tema.oro
    opacity: 0
    visible: opacity > 0

    Text {
        id: etiqueta
        anchors.centerIn: parent
        width: Math.min(implicitWidth, tostada.anchoMaximo - 36)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: tostada.texto
        textFormat: Text.PlainText
        color: Tema.oroClaro
        font.pixelSize: 14
    }

    SequentialAnimation {
        id: animacion
        NumberAnimation { target: tostada; property: "opacity"; to: 1; duration: 180 }
        PauseAnimation { duration: 4200 }
        NumberAnimation { target: tostada; property: "opacity"; to: 0; duration: 400 }
    }
}
