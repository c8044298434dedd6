// The Performance page: the frame-rate limit (with the display's own rate), the speed switches
// and a note on how the game's frame rate works. Every row writes its setting at once.
import QtQuick
import QtQuick.Controls.Basic
import "../reglas/Grafico.js" as Grafico
import Velkarn

Item {
    id: pagina

    property var ajustes
    property var pantalla: ({})

    function t(clave) { return Tema.t(clave); }
    function poner(clave, valor) {
        if (ajustes)
            ajustes[clave] = valor;
    }

    component FilaInterruptor: Fila {
        id: fi
        property string clave
        Interruptor {
            objectName: "interruptor_" + fi.clave
            checked: pagina.ajustes ? !!pagina.ajustes[fi.clave] : false
            onToggled: {
                pagina.poner(fi.clave, checked);
                checked = Qt.binding(() => pagina.ajustes ? !!pagina.ajustes[fi.clave] : false);
            }
        }
    }

    Flickable {
        id: desplazable
        anchors.fill: parent
        contentHeight: columna.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: columna
            width: desplazable.width - 16

            Fila {
                titulo: pagina.t("fpsLimite")
                descripcion: Tema.tf("fpsLimiteDesc", pagina.pantalla ? (pagina.pantalla.hz || 0) : 0)
                Selector {
                    objectName: "selectorFps"
                    opciones: Grafico.opcionesFps(pagina.pantalla ? pagina.pantalla.hz : 0, pagina.t)
                    valor: pagina.ajustes ? pagina.ajustes.fpsLimite : undefined
                    onElegido: v => pagina.poner("fpsLimite", parseInt(v, 10))
                }
            }
            FilaInterruptor { titulo: pagina.t("vsync"); descripcion: pagina.t("vsyncDesc"); clave: "vsync" }
            FilaInterruptor { titulo: pagina.t("mostrarFps"); descripcion: pagina.t("mostrarFpsDesc"); clave: "mostrarFps" }
            FilaInterruptor { titulo: pagina.t("finAnticipado"); descripcion: pagina.t("finAnticipadoDesc"); clave: "finAnticipado" }
            FilaInterruptor { titulo: pagina.t("vuRapida"); descripcion: pagina.t("vuRapidaDesc"); clave: "vuRapida" }
            FilaInterruptor { titulo: pagina.t("autoNative"); descripcion: pagina.t("autoNativeDesc"); clave: "autoNative" }
            FilaInterruptor {
                titulo: pagina.t("runtimeDiagnostics")
                descripcion: pagina.t("runtimeDiagnosticsDesc")
                clave: "diagnostics"
                separador: false
            }

            Item { width: 1; height: 18 }

            Rectangle {
                objectName: "notaFps"
                width: parent.width
                height: nota.implicitHeight + 28
                color: "#191c22"
                border.color: Tema.borde
                radius: 5

                Rectangle {
                    x: 1
                    y: 1
                    width: 3
                    height: parent.height - 2
                    color: Tema.oro
                }

                Column {
                    id: nota
                    x: 18
                    y: 14
                    width: parent.width - 36
                    spacing: 6

                    Text {
                        text: pagina.t("notaFpsTitulo")
                        color: Tema.oroClaro
                        font.family: Tema.fuenteTitulo
                        font.pixelSize: 14
                        font.bold: true
                    }
                    Text {
                        width: parent.width
                        text: pagina.t("notaFps")
                        color: Tema.textoSuave
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
