// Items the plain-text check must let pass: catalogue texts and literals, data as plain text,
// and a commented exception.
import QtQuick
import QtQuick.Controls

Column {
    id: raiz
    property var modelo: ({})

    Text { text: Tema.t("titulo") }
    Text { text: "Kaldrith" }
    Text { text: raiz.modelo.activo ? Tema.t("si") : raiz.modelo.otro ? Tema.t("quizas") : "" }
    Text { text: Tema.t("encabezado").toUpperCase() + " · " + Tema.t("detalle") }
    Text {
        text: raiz.modelo.nombre
        textFormat: Text.PlainText
    }
    Label {
        textFormat: Label.PlainText
        text: Tema.tf("modsLastRun", raiz.modelo.hits, raiz.modelo.lookups)
    }
    Text {
        // not plain text: the help page's own markup, written in this file
        text: raiz.modelo.ayuda
    }
    Button {
        text: raiz.modelo.nombre // not a Text or Label: outside this check
    }
    Text { color: "red" }
}
