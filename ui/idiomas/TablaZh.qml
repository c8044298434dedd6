// The Chinese table, loaded when the language is first shown.
import QtQml
import "zh.js" as Tabla

QtObject {
    readonly property var textos: Tabla.textos
}
