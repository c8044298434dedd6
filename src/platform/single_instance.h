// One launcher window per data folder. The first window-mode launcher listens on a local
// socket named after its data folder; a later one reaches it, asks it to show its window, and
// exits. Launchers with other data folders (another user, a test's own home) never meet.
//
// Only the player reaches the socket. On Linux it is a file in a folder of the player's own
// (mode 0700): a folder in $XDG_RUNTIME_DIR, or, without one, a folder inside the data folder;
// and each side checks that the other runs as the same user (SO_PEERCRED). A socket file left
// by a launcher that was killed is taken over by the next one. On Windows it is a named pipe
// open to the current user only, which goes with its process.
//
// The listener stays bounded whatever connects to it: at most kMaxPeers connections are kept
// at once (a new one pushes out the oldest), each is dropped unless its request arrives within
// kPeerTimeoutMs, and a listener that stopped (an error while accepting, its file removed) is
// set up again.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QLocalServer;
class QLocalSocket;

namespace platform {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxPeers = 8;
    static constexpr int kPeerTimeoutMs = 2000;

    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    /// Asks the launcher already running on this data folder to show its window. True when
    /// one took the request (this process should then end); false when none runs.
    bool activateRunning(int timeoutMs = 2000) const;
    /// Starts answering later launchers, taking over a socket no launcher answers on any more;
    /// false when another launcher answers on it or the socket cannot be made.
    bool listen();
    /// The socket's name (on Linux, the path of its file); empty when no private place for it
    /// could be made.
    QString name() const { return m_name; }

signals:
    /// A later launcher asked for this one's window.
    void activationRequested();

private:
    bool startServer();
    void acceptPeers();
    void checkServer();

    QString m_folder;
    QString m_name;
    QString m_lockPath;
    QByteArray m_identity; // the socket file this listener made
    QLocalServer *m_server = nullptr;
    QList<QLocalSocket *> m_peers; // oldest first
    QTimer m_watch;
};

} // namespace platform
