#include "private_display.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtGlobal>

#include <cstdlib>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <xcb/xcb.h>

namespace {

// The X servers started, each ended when the test program exits, whether or not the test
// stopped its own: one left running outlives the program, orphaned. Asked to end first, so that
// each removes its sockets, which would otherwise stay in /tmp/.X11-unix; killed only if it does
// not.
std::vector<QProcess *> &servidores()
{
    static std::vector<QProcess *> lista;
    return lista;
}

void pararServidores()
{
    for (QProcess *servidor : servidores()) {
        if (servidor->state() != QProcess::NotRunning)
            servidor->terminate();
    }
    for (QProcess *servidor : servidores()) {
        if (servidor->state() != QProcess::NotRunning && !servidor->waitForFinished(3000))
            servidor->kill();
    }
}

// Whether X display `numero` completes a client's connection: the setup exchange, as a window
// of the test will do it.
bool acepta(const QByteArray &numero)
{
    xcb_connection_t *conexion = xcb_connect((":" + numero).constData(), nullptr);
    const bool aceptada = xcb_connection_has_error(conexion) == 0;
    xcb_disconnect(conexion);
    return aceptada;
}

} // namespace

PrivateDisplay startPrivateDisplay()
{
    PrivateDisplay display;
    display.home = new QTemporaryDir;
    const QString home = display.home->path();
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home + "/cache").toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Frames and animations on the GUI thread: on Xvfb with the software renderer the threaded
    // render loop can leave an animation unfinished, which a test would then wait for.
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");

    display.xServer = new QProcess;
    display.xServer->setProcessChannelMode(QProcess::SeparateChannels);
    // Ended with the test program even where its exit handlers do not run (an abort, a crash):
    // a server left behind would hold its display for good.
    display.xServer->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -noreset: by default an X server starts over when its last client leaves, and a client
    // that connects meanwhile fails ("could not connect to display"), as a test's window did
    // after a short-lived xdotool or the connection checked below.
    display.xServer->start(QStringLiteral("Xvfb"),
                           {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-noreset")});
    QByteArray number;
    if (display.xServer->waitForStarted(5000)) {
        while (!number.contains('\n') && display.xServer->waitForReadyRead(10000))
            number += display.xServer->readAllStandardOutput();
        number = number.trimmed();
    }
    if (number.isEmpty())
        qFatal("Xvfb could not be started: %s", display.xServer->readAllStandardError().constData());
    // Used once a client's connection completes, or the test stops saying whether the server has
    // ended, with its error output.
    const QDeadlineTimer plazo(10000);
    while (!acepta(number)) {
        if (display.xServer->state() == QProcess::NotRunning || plazo.hasExpired())
            qFatal("Xvfb on :%s takes no connection (%s): %s", number.constData(),
                   display.xServer->state() == QProcess::NotRunning ? "ended" : "running",
                   display.xServer->readAllStandardError().constData());
        QThread::msleep(20);
    }
    if (servidores().empty())
        std::atexit(pararServidores);
    servidores().push_back(display.xServer);
    qputenv("DISPLAY", ":" + number);
    return display;
}
