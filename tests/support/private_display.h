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
// basic render loop (unless one is chosen), starts Xvfb on a free display and sets DISPLAY to
// it. Call it from initMain(); stops the program when Xvfb cannot be started. The server is
// killed when the program exits, if the test has not stopped it before.
PrivateDisplay startPrivateDisplay();
