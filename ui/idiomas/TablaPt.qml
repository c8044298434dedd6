// The Portuguese table, loaded when the language is first shown.
import QtQml
import "pt.js" as Tabla

QtObject {
    readonly property var textos: Tabla.textos
}
