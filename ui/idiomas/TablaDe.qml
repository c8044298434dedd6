// The German table, loaded when the language is first shown.
import QtQml
import "de.js" as Tabla

QtObject {
    readonly property var textos: Tabla.textos
}
