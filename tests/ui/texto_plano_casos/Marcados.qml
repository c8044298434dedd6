// Items the plain-text check must report (see esperados.txt).
import QtQuick
import QtQuick.Controls

Column {
    id: raiz
    property var modelo: ({})

    Text { text: raiz.modelo.nombre }
    Label {
        text: Tema.tf("modsLastRun", raiz.modelo.hits,
                      raiz.modelo.lookups)
    }
    Text {
        text: raiz.modelo.archivo
        textFormat: Text.AutoText
    }
    Text {
        // not plain text:
        text: raiz.modelo.sinMotivo
    }
    Text {
        text: Tema.t("titulo")
        Text { text: raiz.modelo.dentro }
    }
    T.Label {
        text: raiz.modelo.activo
            ? raiz.modelo.nombre : Tema.t("ninguno")
    }
}
