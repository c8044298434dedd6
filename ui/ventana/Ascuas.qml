// Ash and embers: ash drifting down from the top edge and embers rising from the bottom,
// both wandering sideways. Runs only while active and visible.
// The particles themselves (AscuasParticulas.qml, with Qt Quick's particle module) are made after
// the window's first frame, which shows none yet anyway, and only once the embers are active:
// with the background animation off they are never made.
import QtQuick

Item {
    id: ascuas

    property bool activas: true
    property real intensidad: 1.0

    // True from the first frame of the window the embers are in.
    readonly property alias dibujada: primerCuadro.pasado

    TrasPrimerCuadro { id: primerCuadro }

    Loader {
        id: particulas
        anchors.fill: parent
        // Once made, kept: stopping and starting again keeps the particles in flight.
        active: false
        source: "AscuasParticulas.qml"
        onLoaded: {
            item.corriendo = Qt.binding(() => ascuas.activas && ascuas.visible);
            item.intensidad = Qt.binding(() => ascuas.intensidad);
        }
    }

    Binding {
        target: particulas
        property: "active"
        value: true
        when: ascuas.dibujada && ascuas.activas && ascuas.visible
        restoreMode: Binding.RestoreNone
    }
}
