// The start of the main window: the frameless window of the right size, title and background.
// Navigation, pages and the home page are built on top of it.
import QtQuick
import QtQuick.Window

Window {
    id: ventana

    width: 1280
    height: 760
    minimumWidth: 1040
    minimumHeight: 660
    visible: true
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "#0b0c0f"
    title: Qt.application.displayName
}
