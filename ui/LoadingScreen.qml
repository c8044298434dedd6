// The loading screen's frame until the screen itself lands: it takes the cover image and
// declares the signal the window handles. It stays hidden.
import QtQuick

Item {
    property string portada

    signal jugar()

    visible: false
}
