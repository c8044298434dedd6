// The frame that pages 1 to 9 share: the title with its accent bar over a panel that holds the
// page itself. The page is created the first time its frame is the current one, and kept
// afterwards, with its state. It is named by its file, not by its type: the window's file then
// does not read the page's file, nor the types only that page uses, before the page is first
// shown.
import QtQuick
import Velkarn

Item {
    id: marco

    property string titulo
    // The page's file; the values it takes (a binding in the window: the page gets each value
    // anew when it changes); the handlers of its signals, by signal name.
    property url fuente
    property var propiedades: ({})
    property var senales: ({})
    // Whether the frame is the one shown now.
    property bool actual: false
    property bool vista: false

    onActualChanged: if (actual) vista = true
    Component.onCompleted: if (actual) vista = true
    onVistaChanged: if (vista) cargador.setSource(fuente, propiedades)
    onPropiedadesChanged: {
        const pagina = cargador.item;
        if (!pagina)
            return;
        for (const nombre in propiedades) {
            if (pagina[nombre] !== propiedades[nombre])
                pagina[nombre] = propiedades[nombre];
        }
    }

    Text {
        id: cabecera
        textFormat: Text.PlainText
        x: 40
        y: 34
        text: marco.titulo
        color: "white"
        font.pixelSize: 30
        font.family: Tema.fuenteTitulo
        font.weight: Font.Black
    }

    Rectangle {
        id: acento
        anchors.left: cabecera.left
        anchors.top: cabecera.bottom
        anchors.topMargin: 6
        width: 36
        height: 3
        color: Tema.oro
    }

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 40
        anchors.rightMargin: 40
        anchors.bottomMargin: 30
        anchors.topMargin: acento.y + acento.height + 18
        radius: 12
        color: Tema.panel
        border.color: Tema.borde

        Loader {
            id: cargador
            objectName: "contenidoPagina"
            anchors.fill: parent
            anchors.margins: 24
            anchors.rightMargin: 14
            onLoaded: {
                for (const nombre in marco.senales)
                    item[nombre].connect(marco.senales[nombre]);
            }
        }
    }
}
