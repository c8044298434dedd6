#include "single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

const QByteArray kRequest = QByteArrayLiteral("show\n");
const QByteArray kAnswer = QByteArrayLiteral("ok\n");

#ifdef Q_OS_UNIX

// `path` is a real folder (not a link) of this user that no one else may enter; one of this
// user's with wider rights is narrowed to 0700.
bool privateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return false;
    return (status.st_mode & 077) == 0 || ::chmod(native.constData(), 0700) == 0;
}

// The folder the socket lives in (made by listen()): one in the session's runtime folder when
// that is the user's own and closed to others, else one inside the data folder.
QString socketFolder(const QString &dataFolder)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat status {};
    if (runtime.startsWith('/') && ::lstat(runtime.constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::getuid() && (status.st_mode & 077) == 0)
        return QFile::decodeName(runtime) + QStringLiteral("/kal-native-pc");
    return dataFolder + QStringLiteral("/instance");
}

bool sameUser(qintptr descriptor)
{
#ifdef Q_OS_LINUX
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
        && credentials.uid == ::getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(int(descriptor), &uid, &gid) == 0 && uid == ::getuid();
#endif
}

// Whether something takes connections on the socket file `path` now.
bool answers(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (size_t(native.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    ::close(fd);
    return result == 0;
}

// An exclusive lock on `path`, held while a launcher decides whether a socket file is left over
// and puts its own in place: two launchers never take over the same file at once. -1 when it
// cannot be had within two seconds (the lock is then done without).
int lockFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    const QDeadlineTimer deadline(2000);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
            ::close(fd);
            return -1;
        }
        QThread::msleep(10);
    }
    return fd;
}

void unlockFile(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// What names the socket file now (device and inode), to notice it removed or replaced.
QByteArray fileIdentity(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return {};
    return QByteArray::number(quint64(status.st_dev)) + ':' + QByteArray::number(quint64(status.st_ino));
}

#endif

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent) : QObject(parent)
{
    const QString absolute = QDir::cleanPath(QDir(dataFolder).absolutePath());
    const QString base = QStringLiteral("kal-launcher-")
        + QString::fromLatin1(QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
#ifdef Q_OS_UNIX
    const QString folder = socketFolder(absolute);
    if (QFile::encodeName(folder + QLatin1Char('/') + base).size() < int(sizeof(sockaddr_un::sun_path))) {
        m_folder = folder;
        m_name = folder + QLatin1Char('/') + base;
        m_lockPath = m_name + QStringLiteral(".lock");
    }
#else
    m_name = base;
#endif
    m_watch.setInterval(2000);
    connect(&m_watch, &QTimer::timeout, this, &SingleInstance::checkServer);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::activateRunning(int timeoutMs) const
{
    if (m_name.isEmpty())
        return false;
    // A launcher drops the oldest of its connections when many are open, ours among them
    // perhaps: while time is left, a connection closed without an answer is made again.
    const QDeadlineTimer deadline(timeoutMs);
    bool delivered = false;
    do {
        QLocalSocket socket;
        socket.connectToServer(m_name);
        if (!socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            return delivered;
#ifdef Q_OS_UNIX
        if (!sameUser(socket.socketDescriptor()))
            return false;
#endif
        socket.write(kRequest);
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            continue;
        QByteArray answer;
        while (!answer.contains('\n') && socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            answer += socket.readAll();
        if (answer.startsWith(kAnswer))
            return true;
        // Still connected once the time is up: the launcher has the request and is too busy to
        // answer yet.
        if (socket.state() == QLocalSocket::ConnectedState) {
            delivered = true;
            socket.disconnectFromServer();
        }
    } while (!deadline.hasExpired());
    return delivered;
}

bool SingleInstance::listen()
{
    if (m_server && m_server->isListening())
        return true;
    if (!startServer())
        return false;
    m_watch.start();
    return true;
}

bool SingleInstance::startServer()
{
    if (m_name.isEmpty())
        return false;
    delete m_server;
    m_server = nullptr;
    auto *server = new QLocalServer(this);
    // Connections are taken at once and held to kMaxPeers here; the queue only evens out bursts.
    server->setMaxPendingConnections(kMaxPeers);
#ifdef Q_OS_UNIX
    // The folder already keeps others out; the file's own rights say the same.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!QDir().mkpath(QFileInfo(m_folder).path()) || !privateFolder(m_folder)) {
        delete server;
        return false;
    }
    const int lock = lockFile(m_lockPath);
    bool listening = server->listen(m_name);
    if (!listening && server->serverError() == QAbstractSocket::AddressInUseError && !answers(m_name)) {
        // A file no launcher answers on: left by one that was killed.
        QLocalServer::removeServer(m_name);
        listening = server->listen(m_name);
    }
    unlockFile(lock);
#else
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const bool listening = server->listen(m_name);
#endif
    if (!listening) {
        delete server;
        return false;
    }
    m_server = server;
#ifdef Q_OS_UNIX
    m_identity = fileIdentity(m_name);
#endif
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::acceptPeers);
    return true;
}

void SingleInstance::acceptPeers()
{
    const auto drop = [this](QLocalSocket *socket) {
        m_peers.removeOne(socket);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    };
    // Answers the request once a whole line has come; any other line drops the peer.
    const auto answer = [this, drop](QLocalSocket *socket) {
        if (!socket->canReadLine())
            return;
        if (socket->readLine(kRequest.size() + 1) != kRequest) {
            drop(socket);
            return;
        }
        socket->write(kAnswer);
        socket->flush();
        emit activationRequested();
    };
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
#ifdef Q_OS_UNIX
        if (!sameUser(socket->socketDescriptor())) {
            drop(socket);
            continue;
        }
#endif
        // Held by this object: the server deletes its children when it is set up again.
        socket->setParent(this);
        if (m_peers.size() >= kMaxPeers)
            drop(m_peers.constFirst());
        m_peers.append(socket);
        connect(socket, &QLocalSocket::disconnected, this, [socket, drop] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [socket, drop, answer] {
            if (socket->canReadLine())
                answer(socket);
            else if (socket->bytesAvailable() >= kRequest.size())
                drop(socket); // not a launcher's request
        });
        // A peer has kPeerTimeoutMs to make its request (read here even when this launcher was
        // too busy to see it arrive); an answered peer that stays is dropped then too.
        QTimer::singleShot(kPeerTimeoutMs, socket, [socket, drop, answer] {
            answer(socket);
            drop(socket);
        });
    }
}

void SingleInstance::checkServer()
{
    if (m_server && m_server->isListening()) {
#ifdef Q_OS_UNIX
        const QByteArray identity = fileIdentity(m_name);
        if (identity == m_identity)
            return;
        // Its file was removed or replaced. A file another launcher answers on is left to it:
        // this listener is let go unclosed, as closing it would remove the file by its name.
        if (!identity.isEmpty() && answers(m_name)) {
            m_server->disconnect(this);
            m_server->setParent(nullptr);
            m_server = nullptr;
            m_watch.stop();
            return;
        }
#else
        return;
#endif
    }
    // Stopped by an error (Qt closes a listener that fails to accept), or its file is gone:
    // set up again. When another launcher answers on the name by now, this one keeps its
    // window and leaves the name to it.
    if (startServer())
        return;
#ifdef Q_OS_UNIX
    if (!m_name.isEmpty() && answers(m_name))
        m_watch.stop();
#endif
}

} // namespace platform
