// The Accessibility page: input assistance for quick-time prompts and button-mash minigames, and
// the launcher's own motion. The hold options are disabled while hold is off; their values are
// kept.
import QtQuick
import QtQuick.Controls.Basic
import Velkarn

Item {
    id: pagina

    property var settings

    signal openControls()

    readonly property bool conHold: !!settings && settings.qteHold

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
            spacing: 4

            Text {
                width: parent.width
                text: Tema.t("accessibilityIntro")
                color: Tema.textoSuave
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }

            Item { width: 1; height: 10 }

            Text {
                width: parent.width
                text: Tema.t("inputAssistance")
                color: Tema.oroClaro
                font.family: Tema.fuenteTitulo
                font.pixelSize: 18
                font.bold: true
            }

            Fila {
                objectName: "cancelarAnimaciones"
                titulo: Tema.t("cancelarAnimaciones")
                descripcion: Tema.t("cancelarAnimacionesDesc")
                Interruptor {
                    checked: !!pagina.settings && pagina.settings.cancelarAnimaciones
                    onToggled: pagina.settings.cancelarAnimaciones = checked
                }
            }

            Fila {
                objectName: "qteAuto"
                titulo: Tema.t("qteAuto")
                descripcion: Tema.t("qteAutoDesc")
                Interruptor {
                    checked: !!pagina.settings && pagina.settings.qteAuto
                    onToggled: pagina.settings.qteAuto = checked
                }
            }

            Fila {
                objectName: "qteHold"
                titulo: Tema.t("qteHold")
                descripcion: Tema.t("qteHoldDesc")
                Interruptor {
                    objectName: "interruptor"
                    checked: pagina.conHold
                    onToggled: pagina.settings.qteHold = checked
                }
            }

            Fila {
                objectName: "qteHoldButtons"
                titulo: Tema.t("qteHoldButtons")
                descripcion: Tema.t("qteHoldButtonsDesc")
                habilitada: pagina.conHold
                Selector {
                    objectName: "selector"
                    anchors.right: parent.right
                    width: 290
                    opciones: [
                        { texto: Tema.t("qteHoldCircle"), valor: "circle" },
                        { texto: Tema.t("qteHoldFace"), valor: "face" }
                    ]
                    valor: pagina.settings ? pagina.settings.qteHoldButtons : "circle"
                    onElegido: (v) => pagina.settings.qteHoldButtons = v
                }
            }

            Repeater {
                model: ["L1", "L2", "R1", "R2"]

                Fila {
                    id: filaHombro

                    required property string modelData

                    objectName: "qteHold" + modelData
                    titulo: Tema.t("qteHold") + " · " + modelData
                    habilitada: pagina.conHold
                    Interruptor {
                        objectName: "interruptor"
                        checked: !!pagina.settings && pagina.settings["qteHold" + filaHombro.modelData]
                        onToggled: pagina.settings["qteHold" + filaHombro.modelData] = checked
                    }
                }
            }

            Fila {
                objectName: "qteStick"
                titulo: Tema.t("qteStick")
                descripcion: Tema.t("qteStickDesc")
                Selector {
                    objectName: "selector"
                    anchors.right: parent.right
                    width: 290
                    opciones: [
                        { texto: Tema.t("qteStickOff"), valor: "off" },
                        { texto: Tema.t("qteStickShake"), valor: "shake" },
                        { texto: Tema.t("qteStickRotate"), valor: "rotate" }
                    ]
                    valor: pagina.settings ? pagina.settings.qteStickMode : "off"
                    onElegido: (v) => pagina.settings.qteStickMode = v
                }
            }

            Fila {
                objectName: "qteHoldRate"
                titulo: Tema.t("qteHoldRate")
                descripcion: Tema.t("qteHoldRateDesc")
                habilitada: pagina.conHold
                Selector {
                    objectName: "selector"
                    anchors.right: parent.right
                    width: 290
                    opciones: [{ texto: "6", valor: 6 }, { texto: "10", valor: 10 }, { texto: "14", valor: 14 },
                               { texto: "20", valor: 20 }]
                    valor: pagina.settings ? pagina.settings.qteHoldRate : 10
                    onElegido: (v) => pagina.settings.qteHoldRate = Number(v)
                }
            }

            Fila {
                objectName: "keyboardChords"
                titulo: Tema.t("keyboardChords")
                descripcion: Tema.t("keyboardChordsDesc")
                separador: false
                BotonSecundario {
                    objectName: "pestControles"
                    anchors.right: parent.right
                    text: Tema.t("pestControles")
                    onClicked: pagina.openControls()
                }
            }

            Item { width: 1; height: 10 }

            Text {
                width: parent.width
                text: Tema.t("launcherMotion")
                color: Tema.oroClaro
                font.family: Tema.fuenteTitulo
                font.pixelSize: 18
                font.bold: true
            }

            Fila {
                objectName: "animacionFondo"
                titulo: Tema.t("animacionFondo")
                descripcion: Tema.t("animacionFondoDesc")
                separador: false
                Interruptor {
                    objectName: "interruptor"
                    checked: !pagina.settings || pagina.settings.animacionFondo
                    onToggled: pagina.settings.animacionFondo = checked
                }
            }
        }
    }
}
