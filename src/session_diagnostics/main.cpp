// kal-session: started by kal-launcher for every play; runs the game and records the session.
// Windowless: a core application and the event loop of SessionDiagnostics::run.
#include "build_config.h"
#include "session_diagnostics.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(KAL_VERSION));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return SessionDiagnostics::run(arguments);
}
