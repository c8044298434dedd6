// The Italian table, loaded when the language is first shown.
import QtQml
import "it.js" as Tabla

QtObject {
    readonly property var textos: Tabla.textos
}
