// The start of the main window: the frameless window of the right size, title and background.
// Navigation, pages and the home page are built on top of it.
import QtQuick
import QtQuick.Window

Window {
    id: ventana

    width: 1280
    height: 800
    minimumWidth: 1100
    minimumHeight: 700
    visible: true
    color: "#0b0c0f"
    title: Qt.application.displayName
}
