// A bare Qt Quick window (1280x760, the launcher's background) that reports the wall-clock time
// of its first frame on standard error and quits: the baseline for first_frame.sh.
#include <QDateTime>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 1280; height: 760; visible: true; color: \"#0b0c0f\" }\n");
    auto *ventana = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!ventana)
        return 1;
    QObject::connect(ventana, &QQuickWindow::frameSwapped, &app, []() {
        std::fprintf(stderr, "first-frame-epoch-ms %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        QCoreApplication::quit();
    }, Qt::QueuedConnection);
    return QCoreApplication::exec();
}
