// A window's dialog made the first time it is needed and kept from then on: the window's start
// neither reads nor makes a dialog it has not shown. `hacer()` gives the dialog, made now if it
// was not yet; `item` is null until then.
import QtQuick

Loader {
    // The dialog's object name, by which the window's tests and tools find it once made.
    property string nombre

    function hacer() {
        active = true;
        return item;
    }

    active: false
    onLoaded: item.objectName = nombre
}
