// For test programs that open real windows and click with xdotool: a private X server, so no
// other test's window lies under the pointer or takes the keys, and a private home.
#pragma once

#include <QProcess>
#include <QTemporaryDir>

struct PrivateDisplay
{
    QTemporaryDir *home = nullptr;
    QProcess *xServer = nullptr;
};

// Points HOME and the XDG folders at a new temporary folder, selects the xcb platform and the
// basic render loop (unless one is chosen), starts Xvfb on a free display (one that does not
// start over when its last client leaves), waits until a client's connection to it completes
// and sets DISPLAY to it. Call it from initMain(); stops the program when Xvfb cannot be started
// or takes no connection. The server ends with the program, if the test has not stopped it
// before: asked to at a normal exit, and when the program aborts or is killed.
PrivateDisplay startPrivateDisplay();
