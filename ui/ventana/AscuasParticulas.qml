// The particles of the embers (Ascuas.qml): ash drifting down from the top edge and embers
// rising from the bottom, both wandering sideways. Run only while `corriendo`.
import QtQuick
import QtQuick.Particles

Item {
    id: ascuas

    property bool corriendo: false
    property real intensidad: 1.0

    ParticleSystem {
        id: sistema

        objectName: "sistema"
        anchors.fill: parent
        running: ascuas.corriendo
    }

    ImageParticle {
        system: sistema
        groups: ["ceniza"]
        source: "qrc:///particleresources/fuzzydot.png"
        color: "#a0826c"
        alpha: 0.11
        alphaVariation: 0.08
        rotationVariation: 180
        entryEffect: ImageParticle.Fade
    }

    ImageParticle {
        system: sistema
        groups: ["brasas"]
        source: "qrc:///particleresources/glowdot.png"
        color: "#ff5a3a"
        alpha: 0.8
        entryEffect: ImageParticle.Fade
    }

    Emitter {
        objectName: "emisorCeniza"
        system: sistema
        group: "ceniza"
        x: 0
        y: 0
        width: ascuas.width
        height: 20
        enabled: sistema.running
        emitRate: 4 * ascuas.intensidad
        lifeSpan: 14000
        lifeSpanVariation: 4000
        size: 4
        sizeVariation: 2
        endSize: 2
        velocity: AngleDirection {
            angle: 100
            angleVariation: 20
            magnitude: 26
            magnitudeVariation: 14
        }
    }

    Emitter {
        objectName: "emisorBrasas"
        system: sistema
        group: "brasas"
        x: 0
        y: ascuas.height - 10
        width: ascuas.width
        height: 10
        enabled: sistema.running
        emitRate: 4 * ascuas.intensidad
        lifeSpan: 5000
        lifeSpanVariation: 1500
        size: 5
        sizeVariation: 2
        endSize: 1
        velocity: AngleDirection {
            angle: 270
            angleVariation: 20
            magnitude: 55
            magnitudeVariation: 25
        }
    }

    Wander {
        system: sistema
        groups: ["ceniza", "brasas"]
        xVariance: 60
        pace: 20
    }
}
