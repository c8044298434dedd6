// The baselines of the window benchmarks, the size of the launcher's window (1280x760):
//   bench-ventana-vacia            a bare frameless Qt Quick window with a gradient and a text that
//                                  reports its first frame (wall clock) and its resident memory then
//                                  on standard error and quits (first_frame.sh, inicio.sh);
//   bench-ventana-vacia --ascuas   the launcher's embers (Velkarn's Ascuas) alone in an empty window,
//                                  left running: the idle baseline of cpu_reposo.sh;
//   bench-ventana-vacia --ascuas --fondo
//                                  the same embers over the launcher's background (FondoVentana)
//                                  alone: what any picture behind the embers costs at the least.
// Both take the launcher's frame rate (ritmo_cuadros.h), so that the idle baseline draws as many
// frames a second as the launcher does, and its surface (superficie_ventana.h).
#include "primer_cuadro.h"
#include "ritmo_cuadros.h"
#include "superficie_ventana.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(VelkarnPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    ajustarRitmoCuadros();
    const bool ascuas = app.arguments().contains(QStringLiteral("--ascuas"));
    const bool fondo = app.arguments().contains(QStringLiteral("--fondo"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (ascuas) {
        // The embers as the launcher's window draws them: on its surface.
        ventanaSinProfundidad(engine);
        engine.loadData(QByteArray("import QtQuick\nimport Velkarn\n"
                                   "Window { width: 1280; height: 760; visible: true; color: \"#0b0c0f\"\n"
                                   "  flags: Qt.FramelessWindowHint\n")
                        + (fondo ? "  FondoVentana { anchors.fill: parent }\n" : "")
                        + "  Ascuas { x: 236; width: parent.width - 236; height: parent.height; activas: true }\n}\n");
    } else {
        engine.loadData("import QtQuick\n"
                        "Window { width: 1280; height: 760; visible: true; flags: Qt.FramelessWindowHint\n"
                        "  Rectangle { anchors.fill: parent\n"
                        "    gradient: Gradient { GradientStop { position: 0; color: \"#101217\" }\n"
                        "                         GradientStop { position: 1; color: \"#0b0c0f\" } } }\n"
                        "  Text { anchors.centerIn: parent; text: \"Kaldrith\"; color: \"white\"; font.pixelSize: 48 }\n}\n");
    }
    auto *ventana = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!ventana)
        return 1;
    if (!ascuas)
        informarPrimerCuadro(ventana);
    return QCoreApplication::exec();
}
