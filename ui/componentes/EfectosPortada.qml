// Home's cover effects, over the cover image `portada` (a hidden Image): the mask that fades the
// picture out at the bottom, and around a cut-out figure (`recorte`) its brightness and red glow.
// Qt5Compat's effects load their module, and some build their shaders in JavaScript, as they
// are created: Home loads this file only once a cover has loaded, so that a window without one
// never pays for them.
import QtQuick
import Qt5Compat.GraphicalEffects as GE

Item {
    id: efectos

    property Item portada
    property bool recorte: false
    // The cover's brightness setting (portadaBrillo), 0 to 1.
    property real brillo: 0.85

    // Opaque from the top down to 70 % (figure) or 98 % (opaque image); a figure then fades out.
    Rectangle {
        id: mascara
        visible: false
        width: efectos.portada ? efectos.portada.width : 0
        height: efectos.portada ? efectos.portada.height : 0
        gradient: Gradient {
            GradientStop { position: 0; color: "white" }
            GradientStop { position: efectos.recorte ? 0.70 : 0.98; color: "white" }
            GradientStop { position: 1; color: efectos.recorte ? "transparent" : "white" }
        }
    }

    GE.OpacityMask {
        id: enmascarada
        x: efectos.portada ? efectos.portada.x : 0
        y: efectos.portada ? efectos.portada.y : 0
        width: mascara.width
        height: mascara.height
        source: efectos.portada
        maskSource: mascara
        visible: !efectos.recorte
        cached: true
    }

    GE.BrightnessContrast {
        id: claridad
        visible: false
        anchors.fill: enmascarada
        source: enmascarada
        brightness: (efectos.brillo - 1) * 0.6
    }

    // The red glow around a cut-out figure, made only for one: the effect builds its shaders
    // in JavaScript while it is created.
    Loader {
        active: efectos.recorte
        anchors.fill: enmascarada
        sourceComponent: GE.Glow {
            source: claridad
            color: "#e0352a"
            radius: 56
            samples: 57
            spread: 0.0
            transparentBorder: true
            opacity: 0.8
            cached: true
        }
    }
}
