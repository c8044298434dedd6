// The runner's output channel for the session recorder. Where the system allows, the runner
// writes into a pipe of our own instead of QProcess's: QProcess reads and signals at every
// write the runner makes (a few KiB each for a chatty game), while our own pipe can be left to
// fill for a moment when little is coming, so that one wake-up takes many writes. Where it
// does not, `attach` answers false and the caller reads through QProcess.
#pragma once

#include <QObject>

class QProcess;
class QSocketNotifier;

namespace platform {

class OutputPipe : public QObject
{
    Q_OBJECT

public:
    explicit OutputPipe(QObject *parent = nullptr);
    ~OutputPipe() override;

    // Before `process` starts: its standard output and error will go into the pipe. False
    // when there is no pipe of our own here (or it could not be made).
    bool attach(QProcess &process);
    // After the start: the write end kept for the child is closed here (the child holds its
    // own copies), so the end of the output is seen when the child and its heirs are gone.
    void closeWriteEnd();
    // Up to `size` bytes that are there now; 0 when none, at the end, or without a pipe.
    qint64 read(char *buffer, qint64 size);
    // True while the pipe is open and its notifications are on.
    bool notifying() const;
    // Turns notifications off for `ms` milliseconds, so that output gathers in the pipe.
    void pauseFor(int ms);
    // Closes the pipe; nothing more is read.
    void close();

signals:
    void readyRead();

private:
    int m_readFd = -1;
    int m_writeFd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace platform
