// One launcher window per data folder, with real kal-launcher processes on a private X server.
// Launcher A runs in window mode, covered by the window of a launcher on another data folder
// (which is not turned away); a second window-mode launcher on A's data folder brings A's
// window to the front and exits; the command-line and capture modes run beside A as before.
// A's socket is a file in a private runtime folder: a listener on the abstract name launchers
// used before does not turn A away, idle connections do not keep a later launcher from it nor
// pile up in A, a process of another user is not answered, A sets its socket up again when it
// stops (its file removed, no descriptor left to accept with), and the file a killed A leaves
// behind is taken over by the next launcher.
#include "checkout.h"
#include "private_display.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cctype>
#include <memory>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QTemporaryDir *hogar = nullptr;
QTemporaryDir *ejecucion = nullptr; // the session's runtime folder ($XDG_RUNTIME_DIR)
QProcess *servidorX = nullptr;
constexpr int kEspera = 120000; // a window under the software renderer on a busy machine

// The name a launcher's socket takes for its data folder.
QString nombreSocket(const QString &carpetaDatos)
{
    return QStringLiteral("kal-launcher-")
        + QString::fromLatin1(QCryptographicHash::hash(QDir::cleanPath(carpetaDatos).toUtf8(),
                                                       QCryptographicHash::Sha256).toHex().left(24));
}

// A connection to the socket file `ruta` as a descriptor, or -1.
int conectar(const QString &ruta)
{
    const QByteArray nativa = QFile::encodeName(ruta);
    sockaddr_un direccion {};
    direccion.sun_family = AF_UNIX;
    if (size_t(nativa.size()) >= sizeof direccion.sun_path)
        return -1;
    memcpy(direccion.sun_path, nativa.constData(), size_t(nativa.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&direccion), sizeof direccion) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// How many descriptors the process `pid` holds.
int descriptores(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// xdotool's standard output, trimmed; empty when it failed.
QByteArray xdotool(const QStringList &args)
{
    QProcess proceso;
    proceso.start(QStringLiteral("xdotool"), args);
    if (!proceso.waitForFinished(15000) || proceso.exitCode() != 0)
        return {};
    return proceso.readAllStandardOutput().trimmed();
}

// The shown X window of a process (Qt marks its windows with the process id), or empty.
QByteArray ventanaDe(qint64 pid)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(pid)})
        .split('\n')
        .value(0);
}

// The top-level windows from the front to the back. There is no window manager here, so the
// launchers' windows are the root window's own children.
QList<QByteArray> apilamiento()
{
    QProcess proceso;
    proceso.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children"), QStringLiteral("-int")});
    proceso.waitForFinished(15000);
    QList<QByteArray> ventanas;
    for (const QByteArray &linea : proceso.readAllStandardOutput().split('\n')) {
        const QByteArray limpia = linea.trimmed();
        if (linea.startsWith("     ") && !limpia.isEmpty() && std::isdigit(uchar(limpia.at(0))))
            ventanas.append(limpia.left(limpia.indexOf(' ')));
    }
    return ventanas;
}

// Whether window `a` lies in front of window `b`.
bool delante(const QByteArray &a, const QByteArray &b)
{
    const QList<QByteArray> orden = apilamiento();
    return orden.contains(a) && orden.contains(b) && orden.indexOf(a) < orden.indexOf(b);
}

} // namespace

class TstInstancia : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestCheckout> checkout;
    QString programa;
    QTemporaryDir otraCasa;
    QProcess primero; // launcher A
    QProcess vecino;  // a launcher on another data folder, whose window covers A's
    QByteArray ventanaA;
    QByteArray ventanaVecino;
    QString socketA;
    QLocalServer ocupante; // on the abstract name launchers listened on before

public:
    static void initMain()
    {
        const PrivateDisplay pantalla = startPrivateDisplay();
        hogar = pantalla.home;
        servidorX = pantalla.xServer;
        ejecucion = new QTemporaryDir;
        QFile::setPermissions(ejecucion->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", ejecucion->path().toUtf8());
    }

private:
    QProcessEnvironment entorno(bool otraCarpeta = false) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const char *v : {"VELKARN_CAPTURA", "VELKARN_CAPTURA_PESTANA", "VELKARN_CAPTURA_IDIOMA", "VELKARN_CAPTURA_ALTO"})
            e.remove(QString::fromLatin1(v));
        // The other data folder's launcher has no runtime folder: its socket lives in its data folder.
        if (otraCarpeta) {
            e.insert(QStringLiteral("XDG_DATA_HOME"), otraCasa.filePath(QStringLiteral("datos")));
            e.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        }
        return e;
    }

    // Starts a window-mode launcher and gives its window, or empty.
    QByteArray arrancar(QProcess &proceso, bool otraCarpeta)
    {
        proceso.setProcessEnvironment(entorno(otraCarpeta));
        proceso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proceso.start(programa, {});
        QByteArray ventana;
        const bool mostrada = proceso.waitForStarted(kEspera)
            && QTest::qWaitFor([&] { return !(ventana = ventanaDe(proceso.processId())).isEmpty(); }, kEspera);
        return mostrada ? ventana : QByteArray();
    }

    // A second window-mode launcher on A's data folder, while the neighbour's window covers
    // A's: it ends at once, and A's window comes to the front.
    void segundoTraeA()
    {
        xdotool({QStringLiteral("windowraise"), QString::fromLatin1(ventanaVecino)}); // checked by its effect
        QVERIFY(QTest::qWaitFor([&] { return delante(ventanaVecino, ventanaA); }, 15000));
        QProcess segundo;
        segundo.setProcessEnvironment(entorno());
        segundo.start(programa, {});
        QVERIFY(segundo.waitForFinished(kEspera));
        QCOMPARE(segundo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(segundo.exitCode(), 0);
        QVERIFY(QTest::qWaitFor([&] { return delante(ventanaA, ventanaVecino); }, 15000));
        QCOMPARE(primero.state(), QProcess::Running);
    }

    static void parar(QProcess &proceso)
    {
        if (proceso.state() == QProcess::NotRunning)
            return;
        proceso.terminate();
        if (!proceso.waitForFinished(15000)) {
            proceso.kill();
            proceso.waitForFinished();
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty());
        // A listener on the abstract name that answers every request as a launcher would.
        ocupante.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        QVERIFY(ocupante.listen(nombreSocket(qEnvironmentVariable("XDG_DATA_HOME") + "/kal-native-pc/Launcher")));
        connect(&ocupante, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *s = ocupante.nextPendingConnection()) {
                connect(s, &QLocalSocket::readyRead, s, [s] { s->readAll(); s->write("ok\n"); });
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        socketA = ejecucion->filePath("kal-native-pc/" + nombreSocket(qEnvironmentVariable("XDG_DATA_HOME") + "/kal-native-pc/Launcher"));

        checkout = std::make_unique<TestCheckout>();
        checkout->addGameToml();
        programa = checkout->path("launcher/kal-launcher");
        QVERIFY(QDir().mkpath(checkout->path("launcher")));
        QVERIFY(QFile::copy(QStringLiteral(KAL_LAUNCHER_PATH), programa));
        QVERIFY(QFile::setPermissions(programa, QFile::permissions(programa) | QFile::ExeOwner));
        ventanaA = arrancar(primero, false);
        QVERIFY(!ventanaA.isEmpty());
        // A launcher of another data folder is not turned away: it opens a window of its own.
        ventanaVecino = arrancar(vecino, true);
        QVERIFY(!ventanaVecino.isEmpty());
        QCOMPARE(vecino.state(), QProcess::Running);

        // Each socket in a folder only its user enters: the runtime folder's, else the data folder's.
        const QString datosVecino = otraCasa.filePath(QStringLiteral("datos/kal-native-pc/Launcher"));
        for (const QString &socket : {socketA, datosVecino + "/instance/" + nombreSocket(datosVecino)}) {
            struct stat estado {};
            QVERIFY2(::lstat(QFile::encodeName(socket).constData(), &estado) == 0 && S_ISSOCK(estado.st_mode),
                     qPrintable(socket));
            QVERIFY(::lstat(QFile::encodeName(QFileInfo(socket).path()).constData(), &estado) == 0);
            QCOMPARE(estado.st_mode & 0777, mode_t(0700));
            QCOMPARE(estado.st_uid, ::getuid());
        }
    }

    void cleanupTestCase()
    {
        parar(vecino);
        parar(primero);
        if (servidorX) {
            servidorX->terminate();
            servidorX->waitForFinished(5000);
        }
    }

    void segundoLanzador_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("modo"); // "ventana", "inventario", "captura"
        QTest::newRow("window mode: brings the first window to the front") << QStringList{} << "ventana";
        QTest::newRow("--jugar: brings the first window to the front") << QStringList{"--jugar"} << "ventana";
        QTest::newRow("--inspect-installation as before") << QStringList{"--inspect-installation"} << "inventario";
        QTest::newRow("capture mode as before") << QStringList{} << "captura";
    }

    // A second launcher on A's data folder, started while the neighbour's window covers A's.
    void segundoLanzador()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, modo);
        QCOMPARE(primero.state(), QProcess::Running);
        xdotool({QStringLiteral("windowraise"), QString::fromLatin1(ventanaVecino)}); // checked by its effect
        QVERIFY(QTest::qWaitFor([&] { return delante(ventanaVecino, ventanaA); }, 15000));

        QTemporaryDir salida;
        QProcessEnvironment e = entorno();
        if (modo == QLatin1String("captura"))
            e.insert(QStringLiteral("VELKARN_CAPTURA"), salida.filePath(QStringLiteral("ventana.png")));
        QProcess segundo;
        segundo.setProcessEnvironment(e);
        segundo.setProcessChannelMode(QProcess::SeparateChannels);
        segundo.start(programa, argumentos);
        QVERIFY(segundo.waitForFinished(kEspera));
        QCOMPARE(segundo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(segundo.exitCode(), 0);
        const QByteArray json = segundo.readAllStandardOutput();
        if (modo == QLatin1String("inventario"))
            QVERIFY(QJsonDocument::fromJson(json).isArray());
        else
            QCOMPARE(json, QByteArray());
        if (modo == QLatin1String("captura"))
            QVERIFY(!QImage(salida.filePath(QStringLiteral("ventana.png"))).isNull());

        if (modo == QLatin1String("ventana"))
            QVERIFY(QTest::qWaitFor([&] { return delante(ventanaA, ventanaVecino); }, 15000));
        else
            QVERIFY(delante(ventanaVecino, ventanaA));
        QCOMPARE(primero.state(), QProcess::Running);
        QCOMPARE(ventanaDe(primero.processId()), ventanaA);
    }

    // Hundreds of connections that never speak: A holds a few of them at a time, and a later
    // launcher still reaches it.
    void conexionesOciosas()
    {
        const int antes = descriptores(primero.processId());
        QList<int> ociosas;
        for (int i = 0; i < 300; ++i) {
            const int fd = conectar(socketA);
            QVERIFY2(fd >= 0 || i > 0, "no connection to A's socket");
            if (fd >= 0)
                ociosas.append(fd);
        }
        QTest::qWait(500);
        const int durante = descriptores(primero.processId());
        segundoTraeA();
        for (const int fd : std::as_const(ociosas))
            ::close(fd);
        QVERIFY2(durante <= antes + 8 + 2, qPrintable(QStringLiteral("%1 descriptors, %2 before").arg(durante).arg(antes)));
    }

    // A process of another user gets no answer: it cannot enter the socket's folder, and when
    // the folder and the file are opened to everyone, A drops its connection unanswered.
    void otroUsuario_data()
    {
        QTest::addColumn<bool>("abierto");
        QTest::addColumn<int>("esperado"); // the child's exit: 2 no connection, 1 connected but no answer
        QTest::newRow("private folder") << false << 2;
        QTest::newRow("folder and file opened to all") << true << 1;
    }

    void otroUsuario()
    {
        QFETCH(bool, abierto);
        QFETCH(int, esperado);
        if (::getuid() != 0)
            QSKIP("only root can start a process of another user here");
        const QString carpeta = QFileInfo(socketA).path();
        const QByteArray ruta = QFile::encodeName(socketA);
        if (abierto) {
            QVERIFY(::chmod(QFile::encodeName(ejecucion->path()).constData(), 0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(carpeta).constData(), 0755) == 0);
            QVERIFY(::chmod(ruta.constData(), 0777) == 0);
        }
        xdotool({QStringLiteral("windowraise"), QString::fromLatin1(ventanaVecino)}); // checked by its effect
        QVERIFY(QTest::qWaitFor([&] { return delante(ventanaVecino, ventanaA); }, 15000));

        const pid_t hijo = ::fork();
        if (hijo == 0) {
            // Only system calls here: the test program has threads.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            sockaddr_un direccion {};
            direccion.sun_family = AF_UNIX;
            memcpy(direccion.sun_path, ruta.constData(), size_t(ruta.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&direccion), sizeof direccion) != 0)
                ::_exit(2);
            // A may drop the connection before the request is written: no SIGPIPE, that is
            // "connected but no answer" too.
            if (::send(fd, "show\n", 5, MSG_NOSIGNAL) != 5)
                ::_exit(1);
            pollfd espera {fd, POLLIN, 0};
            char respuesta[3] = {};
            const bool contestado = ::poll(&espera, 1, 4000) == 1 && ::read(fd, respuesta, 3) == 3
                && memcmp(respuesta, "ok\n", 3) == 0;
            ::_exit(contestado ? 0 : 1);
        }
        QVERIFY(hijo > 0);
        int estado = 0;
        QVERIFY(QTest::qWaitFor([&] { return ::waitpid(hijo, &estado, WNOHANG) == hijo; }, 15000));
        if (abierto) {
            ::chmod(QFile::encodeName(ejecucion->path()).constData(), 0700);
            ::chmod(QFile::encodeName(carpeta).constData(), 0700);
        }
        QVERIFY(WIFEXITED(estado));
        QCOMPARE(WEXITSTATUS(estado), esperado);
        QVERIFY(delante(ventanaVecino, ventanaA));
    }

    // A's listener stopped: its file removed, or no descriptor left for accepting a connection
    // (Qt then closes the listener). A sets it up again and a later launcher reaches it.
    void escuchaDeNuevo_data()
    {
        QTest::addColumn<bool>("sinDescriptores");
        QTest::newRow("socket file removed") << false;
        QTest::newRow("descriptors exhausted") << true;
    }

    void escuchaDeNuevo()
    {
        QFETCH(bool, sinDescriptores);
        const QString pid = QString::number(primero.processId());
        if (sinDescriptores) {
            // The limit is lowered to what A holds, a few connections fail to be accepted, and
            // the limit is put back.
            QFile limites(QStringLiteral("/proc/%1/limits").arg(pid));
            QVERIFY(limites.open(QIODevice::ReadOnly));
            QString anterior;
            for (const QByteArray &linea : limites.readAll().split('\n'))
                if (linea.startsWith("Max open files")) {
                    const QList<QByteArray> campos = linea.mid(14).simplified().split(' ');
                    anterior = QString::fromLatin1(campos.value(0) + ':' + campos.value(1));
                }
            QVERIFY(!anterior.isEmpty());
            QProcess limite;
            limite.start(QStringLiteral("prlimit"), {"--pid", pid, "--nofile=3:" + anterior.section(':', 1)});
            QVERIFY(limite.waitForFinished(15000));
            if (limite.exitCode() != 0)
                QSKIP("prlimit cannot change another process's limit here");
            QList<int> conexiones;
            for (int i = 0; i < 4; ++i)
                conexiones.append(conectar(socketA));
            QTest::qWait(500);
            for (const int fd : std::as_const(conexiones))
                if (fd >= 0)
                    ::close(fd);
            limite.start(QStringLiteral("prlimit"), {"--pid", pid, "--nofile=" + anterior});
            QVERIFY(limite.waitForFinished(15000));
            QCOMPARE(limite.exitCode(), 0);
        } else {
            QVERIFY(QFile::remove(socketA));
        }
        QVERIFY(QTest::qWaitFor([&] { const int fd = conectar(socketA); if (fd >= 0) ::close(fd); return fd >= 0; }, 15000));
        segundoTraeA();
    }

    // A first launcher that dies without closing leaves its socket file behind: the next one
    // takes it over and answers the launcher after it in turn.
    void primeroMuerto()
    {
        QCOMPARE(primero.state(), QProcess::Running);
        primero.kill();
        QVERIFY(primero.waitForFinished(15000));
        QVERIFY(QFileInfo::exists(socketA));
        ventanaA = arrancar(primero, false);
        QVERIFY(!ventanaA.isEmpty());
        QCOMPARE(primero.state(), QProcess::Running);
        segundoTraeA();
    }
};

QTEST_GUILESS_MAIN(TstInstancia)
#include "tst_instancia.moc"
