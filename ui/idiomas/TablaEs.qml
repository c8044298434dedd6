// The Spanish table, loaded when the language is first shown.
import QtQml
import "es.js" as Tabla

QtObject {
    readonly property var textos: Tabla.textos
}
