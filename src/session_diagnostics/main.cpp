// kal-session: started by kal-launcher for every play; runs the game and records the session.
// Windowless: a core application and the event loop of SessionDiagnostics::run.
#include "session_diagnostics.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("0.6.1"));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return SessionDiagnostics::run(arguments);
}
