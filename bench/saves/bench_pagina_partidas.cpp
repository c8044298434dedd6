// The Saves page's GUI-thread stall while a game runs, against the number of copies in its saves
// folder (10, 2,000 and 10,000): the page in a window over the real Lanzador, each copy a folder
// with its description and a second name of one card file.
//
// BM_CopiaNueva: the game adds a copy (its folder, description and card, as the game writes
// them); the time the GUI thread is busy from then until the new row is laid out in the page.
// BM_Reposo: two seconds in which nothing changes. Both measure the GUI thread's stall as the
// processor time that thread spends meanwhile (a busy machine's other programs do not count).
// BM_ListadoCompleto: what the page did on the GUI thread every 2 s while a game ran before
// its lists moved to the back-end (the copies and their totals, each a full listing).
// bench/support/ratio_diez.py prints every figure as a ratio to its 10-copy case.
#include "copias_partidas.h"
#include "lanzador.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQuickTest/quicktest.h>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include <time.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(VelkarnPlugin)

namespace {

QTemporaryDir *gRaiz = nullptr;
Lanzador *gLanzador = nullptr;
QQmlApplicationEngine *gMotor = nullptr;
QQuickWindow *gVentana = nullptr;
QObject *gPagina = nullptr;
int gCopias = -1;

const char kVentana[] = R"(
import QtQuick
import QtQuick.Controls.Basic
import Velkarn
ApplicationWindow {
    width: 1000
    height: 1000
    visible: true
    property alias pagina: pagina
    PaginaPartidas {
        id: pagina
        objectName: "pagina"
        anchors.fill: parent
    }
}
)";

void escribir(const QString &ruta, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(ruta));
}

QString carpeta(int copias)
{
    return gRaiz->filePath(QStringLiteral("saves-%1").arg(copias));
}

// A copy as the game writes one: its folder, its description, its card (a second name of the
// one card file, so that ten thousand copies fit).
void copia(const QString &saves, const QString &nombre)
{
    const QString ruta = saves + QLatin1Char('/') + nombre;
    QDir().mkpath(ruta);
    escribir(ruta + QStringLiteral("/save.json"),
             R"({"label": "", "time": "2026-01-01 00:00:00", "source": "auto", "card": "Mcd001.ps2", "bytes": 8650752})");
    if (::link(QFile::encodeName(gRaiz->filePath(QStringLiteral("Mcd001.ps2"))).constData(),
               QFile::encodeName(ruta + QStringLiteral("/Mcd001.ps2")).constData())
        != 0)
        qFatal("cannot link a card");
}

bool esperar(const std::function<bool()> &condicion, int ms = 600000)
{
    QElapsedTimer reloj;
    reloj.start();
    while (!condicion()) {
        if (reloj.elapsed() > ms)
            return false;
        // Waits for events without spinning: the GUI thread's processor time stays its own work.
        QEventLoop bucle;
        QTimer::singleShot(5, &bucle, &QEventLoop::quit);
        bucle.exec();
    }
    return true;
}

QQuickItem *buscar(QQuickItem *raiz, const QString &nombre)
{
    for (QQuickItem *hijo : raiz->childItems()) {
        if (hijo->objectName() == nombre)
            return hijo;
        if (QQuickItem *hallado = buscar(hijo, nombre))
            return hallado;
    }
    return nullptr;
}

// The page shown over a folder of `copias` copies, every row made.
void mostrar(int copias)
{
    if (gCopias == copias)
        return;
    const QString saves = carpeta(copias);
    if (!QFileInfo::exists(saves)) {
        for (int i = 0; i < copias; ++i)
            copia(saves, QStringLiteral("20240101-%1").arg(i, 6, 10, QLatin1Char('0')));
    }
    gPagina->setProperty("carpeta", saves);
    auto *modelo = qobject_cast<CopiasPartidas *>(gLanzador->copias());
    if (!esperar([&] { return modelo->cuantas() == copias && !modelo->listando(); })
        || !QQuickTest::qWaitForPolish(gVentana, 600000))
        qFatal("the page did not list %d copies", copias);
    gCopias = copias;
}

// The GUI thread's stall while `accion` runs and until `hecho` holds: the processor time the GUI
// thread spends (its own clock: neither the worker thread nor the other programs of a busy
// machine count), which is the time it cannot answer the window.
double estancado(const std::function<void()> &accion, const std::function<bool()> &hecho)
{
    const auto ahora = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    const double antes = ahora();
    accion();
    if (!esperar(hecho))
        qFatal("the page never showed the change");
    // What the change leaves to the next frame (the rows' layout) counts too.
    QQuickTest::qWaitForPolish(gVentana, 60000);
    return ahora() - antes;
}

void BM_CopiaNueva(benchmark::State &state)
{
    const int copias = int(state.range(0));
    mostrar(copias);
    const QString saves = carpeta(copias);
    int n = 0;
    for (auto _ : state) {
        const QString nombre = QStringLiteral("20990101-%1").arg(n++, 6, 10, QLatin1Char('0'));
        const double segundos = estancado([&] { copia(saves, nombre); },
                                          [&] {
                                              QQuickItem *fila = buscar(gVentana->contentItem(), QStringLiteral("copia_") + nombre);
                                              return fila && fila->isVisible();
                                          });
        state.SetIterationTime(segundos);
        // Back to the folder as it was, outside the figure.
        QDir(saves + QLatin1Char('/') + nombre).removeRecursively();
        auto *modelo = qobject_cast<CopiasPartidas *>(gLanzador->copias());
        if (!esperar([&] { return modelo->cuantas() == copias && !modelo->listando(); }))
            state.SkipWithError("the removed copy stayed");
        QQuickTest::qWaitForPolish(gVentana, 60000);
    }
}
BENCHMARK(BM_CopiaNueva)->Arg(10)->Arg(2000)->Arg(10000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Reposo(benchmark::State &state)
{
    const int copias = int(state.range(0));
    mostrar(copias);
    for (auto _ : state) {
        QElapsedTimer dos;
        const double segundos = estancado([&] { dos.start(); }, [&] { return dos.elapsed() >= 2000; });
        state.SetIterationTime(segundos);
    }
}
BENCHMARK(BM_Reposo)->Arg(10)->Arg(2000)->Arg(10000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ListadoCompleto(benchmark::State &state)
{
    const int copias = int(state.range(0));
    mostrar(copias);
    const QString saves = carpeta(copias);
    for (auto _ : state) {
        benchmark::DoNotOptimize(gLanzador->partidas(saves).size());
        benchmark::DoNotOptimize(gLanzador->resumenPartidas(saves).size());
    }
}
BENCHMARK(BM_ListadoCompleto)->Arg(10)->Arg(2000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir hogar;
    qputenv("HOME", hogar.path().toUtf8());
    qputenv("XDG_DATA_HOME", (hogar.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (hogar.path() + QStringLiteral("/config")).toUtf8());
    QGuiApplication app(argc, argv);
    QTemporaryDir raiz;
    gRaiz = &raiz;
    escribir(raiz.filePath(QStringLiteral("Mcd001.ps2")), QByteArray(8650752, '\0'));

    Lanzador lanzador;
    gLanzador = &lanzador;
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine motor;
    gMotor = &motor;
    motor.addImportPath(QStringLiteral("qrc:/qt/qml"));
    motor.rootContext()->setContextProperty(QStringLiteral("lanzador"), &lanzador);
    motor.loadData(kVentana);
    if (motor.rootObjects().isEmpty())
        qFatal("the window did not load");
    gVentana = qobject_cast<QQuickWindow *>(motor.rootObjects().constFirst());
    gPagina = gVentana->property("pagina").value<QObject *>();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
