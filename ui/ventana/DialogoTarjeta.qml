// Shown when a play has left a memory card that no longer reads while it read before the play:
// offers to bring back the safety copy made before the play, through the usual restore (the
// current card is kept first as a backup copy).
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Velkarn

Popup {
    id: dialogo

    // The copy on offer: its saves folder, its name, and the game executable whose card it is.
    property string carpeta
    property string copia
    property string elf
    property string fecha

    signal aviso(string texto)

    // Offers the copy `copia` of `carpeta`, shown by its date.
    function ofrecer(carpetaCopias, nombre, juego) {
        carpeta = carpetaCopias;
        copia = nombre;
        elf = juego;
        const registro = lanzador.partidas(carpetaCopias).find(c => c.nombre === nombre);
        fecha = Tema.fecha(registro ? registro.fecha : nombre);
        open();
    }

    function restaurar() {
        close();
        aviso(lanzador.restaurarPartida(carpeta, copia, elf) ? Tema.t("partidaRestaurada")
                                                              : Tema.t("partidaNoRestaurada"));
    }

    anchors.centerIn: T.Overlay.overlay
    width: 560
    padding: 24
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    // Above the end-of-play error dialog, which the same end may open.
    z: 10

    T.Overlay.modal: Rectangle { color: "#a0000000" }

    background: Rectangle {
        color: Tema.fondoAlto
        radius: 6
        border.color: Tema.mal
    }

    Connections {
        target: lanzador
        function onTarjetaIlegible(carpeta, copia, elf) { dialogo.ofrecer(carpeta, copia, elf); }
    }

    contentItem: ColumnLayout {
        spacing: 16

        Text {
            objectName: "titulo"
            Layout.fillWidth: true
            text: Tema.t("tarjetaIlegibleTitulo")
            textFormat: Text.PlainText
            color: Tema.texto
            font.pixelSize: 17
            font.bold: true
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "texto"
            Layout.fillWidth: true
            text: Tema.tf("tarjetaIlegibleTexto", dialogo.fecha)
            textFormat: Text.PlainText
            color: Tema.textoSuave
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            BotonSecundario {
                objectName: "ahoraNo"
                text: Tema.t("tarjetaIlegibleAhoraNo")
                onClicked: dialogo.close()
            }
            BotonSecundario {
                objectName: "traerCopia"
                text: Tema.t("tarjetaIlegibleRestaurar")
                onClicked: dialogo.restaurar()
            }
        }
    }
}
