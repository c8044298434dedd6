#include "private_display.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The X servers started, each ended when the test program exits, whether or not the test
// stopped its own: one left running outlives the program, orphaned. Asked to end first, so that
// each removes its lock file and sockets, which the next server started with -displayfd would
// otherwise find behind it; killed only if it does not.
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

// Whether X display `numero` takes a connection on its local socket, abstract (the one a client
// on Linux tries first) or in /tmp/.X11-unix.
bool acepta(const QByteArray &numero)
{
    const QByteArray ruta = "/tmp/.X11-unix/X" + numero;
    for (const bool abstracto : {true, false}) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0)
            return false;
        sockaddr_un direccion{};
        direccion.sun_family = AF_UNIX;
        const int desde = abstracto ? 1 : 0;
        std::memcpy(direccion.sun_path + desde, ruta.constData(), size_t(ruta.size()));
        const auto largo = socklen_t(offsetof(sockaddr_un, sun_path) + desde + ruta.size());
        const bool conectado = ::connect(s, reinterpret_cast<sockaddr *>(&direccion), largo) == 0;
        ::close(s);
        if (conectado)
            return true;
    }
    return false;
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
    display.xServer->start(QStringLiteral("Xvfb"),
                           {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
    QByteArray number;
    if (display.xServer->waitForStarted(5000)) {
        while (!number.contains('\n') && display.xServer->waitForReadyRead(10000))
            number += display.xServer->readAllStandardOutput();
        number = number.trimmed();
    }
    if (number.isEmpty())
        qFatal("Xvfb could not be started: %s", display.xServer->readAllStandardError().constData());
    // The number is written once the server listens; a server that has ended since, or does not
    // listen where clients look, would fail every window of the test with "could not connect".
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
