// The Turkish table, loaded when the language is first shown.
import QtQml
import "tr.js" as Tabla

QtObject {
    readonly property var textos: Tabla.textos
}
