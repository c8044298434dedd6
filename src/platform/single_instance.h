// One launcher window per data folder. The first window-mode launcher listens on a local
// socket named after its data folder; a later one reaches it, asks it to show its window, and
// exits. Launchers with other data folders (another user, a test's own home) never meet.
// On Linux the name lives in the abstract socket namespace, so it vanishes with its process:
// a launcher that crashed never leaves a name behind that would turn the next one away. On
// Windows it is a named pipe, which goes with its process too.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace platform {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    /// Asks the launcher already running on this data folder to show its window. True when
    /// one took the request (this process should then end); false when none runs.
    bool activateRunning(int timeoutMs = 2000) const;
    /// Starts answering later launchers; false when the name is taken or cannot be used.
    bool listen();
    /// The socket name for this data folder.
    QString name() const { return m_name; }

signals:
    /// A later launcher asked for this one's window.
    void activationRequested();

private:
    QString m_name;
    QLocalServer *m_server = nullptr;
};

} // namespace platform
