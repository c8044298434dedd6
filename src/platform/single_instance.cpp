#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace platform {

namespace {

const QByteArray kRequest = QByteArrayLiteral("show\n");

// Abstract names on Linux (gone with the process); elsewhere Qt's default kind of name.
constexpr bool kAbstractNames =
#ifdef Q_OS_LINUX
    true;
#else
    false;
#endif

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent) : QObject(parent)
{
    const QByteArray folder = QDir::cleanPath(QDir(dataFolder).absolutePath()).toUtf8();
    m_name = QStringLiteral("kal-launcher-")
        + QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(24));
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::activateRunning(int timeoutMs) const
{
    QLocalSocket socket;
    if (kAbstractNames)
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The answer says the request was read; a launcher too busy to answer still has it.
    socket.waitForReadyRead(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    if (m_server)
        return true;
    auto *server = new QLocalServer(this);
    server->setSocketOptions(kAbstractNames ? QLocalServer::AbstractNamespaceOption : QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        delete server;
        return false;
    }
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > kRequest.size())
                        socket->abort(); // not a launcher's request
                    return;
                }
                const QByteArray line = socket->readLine(kRequest.size() + 1);
                if (line != kRequest) {
                    socket->abort();
                    return;
                }
                socket->write("ok\n");
                emit activationRequested();
            });
        }
    });
    return true;
}

} // namespace platform
