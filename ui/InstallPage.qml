// The Install page's frame until the page itself lands: it takes what the main window gives it
// and declares the signals the window handles.
import QtQuick

Item {
    signal selectRegion(string selection)
}
