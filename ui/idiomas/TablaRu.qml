// The Russian table, loaded when the language is first shown.
import QtQml
import "ru.js" as Tabla

QtObject {
    readonly property var textos: Tabla.textos
}
