// The French table, loaded when the language is first shown.
import QtQml
import "fr.js" as Tabla

QtObject {
    readonly property var textos: Tabla.textos
}
