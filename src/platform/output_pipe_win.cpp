#include "output_pipe.h"

#include <QProcess>

namespace platform {

// Windows: the runner's output is read through QProcess.
OutputPipe::OutputPipe(QObject *parent) : QObject(parent) {}
OutputPipe::~OutputPipe() = default;
bool OutputPipe::attach(QProcess &) { return false; }
void OutputPipe::closeWriteEnd() {}
qint64 OutputPipe::read(char *, qint64) { return 0; }
bool OutputPipe::notifying() const { return false; }
void OutputPipe::pauseFor(int) {}
void OutputPipe::close() {}

} // namespace platform
