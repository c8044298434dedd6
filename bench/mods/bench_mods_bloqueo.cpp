// How long the GUI thread stalls while the mod model drives the mod tool. A timer ticks every
// 5 ms on the GUI thread and the largest gap between two ticks is the longest stall. Measured
// in the same run, with the stand-in tool sleeping before each command:
//   idle          the event loop with nothing else to do (the noise floor);
//   blocking run  one tool command started and waited for on the GUI thread (QProcess's
//                 waitForFinished), the way a synchronous bridge runs it: the baseline;
//   refresh       the model's refresh (list, status, profiles);
//   preparation   the model's launch preparation (plan, apply).
// Usage: bench_mods_bloqueo [runs] [tool delay in ms]
#include "../support/paradas.h"
#include "mods_checkout.h"
#include "mods_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kTicMs = 5;

// Runs the event loop until `operacion` calls its completion, with the tick timer going;
// returns the largest gap between ticks in milliseconds.
double mayorHueco(const std::function<void(std::function<void()>)> &operacion)
{
    QEventLoop bucle;
    QTimer tic;
    tic.setTimerType(Qt::PreciseTimer);
    tic.setInterval(kTicMs);
    QElapsedTimer reloj;
    qint64 anterior = 0;
    qint64 mayor = 0;
    QObject::connect(&tic, &QTimer::timeout, [&] {
        const qint64 ahora = reloj.nsecsElapsed();
        mayor = std::max(mayor, ahora - anterior);
        anterior = ahora;
    });
    bool hecho = false;
    // The loop runs a little before and after the operation, so its start and its end are inside.
    QTimer::singleShot(50, [&] {
        operacion([&] {
            hecho = true;
            QTimer::singleShot(50, &bucle, &QEventLoop::quit);
        });
    });
    reloj.start();
    tic.start();
    bucle.exec();
    tic.stop();
    if (!hecho)
        std::fprintf(stderr, "operation did not finish\n");
    // The last stretch up to the stop counts as well.
    mayor = std::max(mayor, reloj.nsecsElapsed() - anterior);
    return double(mayor) / 1e6;
}

// `hecho` once the model's next operation has ended (a failed one is reported).
void alTerminar(ModsModel &model, std::function<void()> hecho)
{
    auto *conexion = new QMetaObject::Connection;
    *conexion = QObject::connect(&model, &ModsModel::terminado,
                                 [conexion, hecho](const QString &operacion, const QVariantMap &r) {
                                     QObject::disconnect(*conexion);
                                     delete conexion;
                                     if (!r.value(QStringLiteral("ok")).toBool())
                                         std::fprintf(stderr, "%s failed: %s\n", qPrintable(operacion),
                                                      qPrintable(r.value(QStringLiteral("clave")).toString()));
                                     hecho();
                                 });
}

using paradas::Cifras;
using paradas::resumir;

void imprimir(const char *nombre, const Cifras &c, const Cifras *base)
{
    paradas::imprimir(34, nombre, c, base, "the blocking run");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int vueltas = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const int retraso = argc > 2 ? std::max(0, atoi(argv[2])) : 400;
    const double segundos = retraso / 1000.0;

    ModsCheckout checkout;
    checkout.addMod(QStringLiteral("hud"), QJsonObject{{"files", QJsonObject{{"ui/hud.bin", "H"}}}});
    checkout.addMod(QStringLiteral("fix"), QJsonObject{{"priority", 5}});
    checkout.setEnabled(QStringLiteral("launcher"), {QStringLiteral("hud"), QStringLiteral("fix")});
    const QJsonObject lento{{"sleep", segundos}};
    checkout.setControl({{"list", lento}, {"status", lento}, {"profiles", lento}, {"plan", lento},
                         {"apply", lento}});

    ModsModel model(ModsCheckout::aqui());
    if (!model.pythonReady()) {
        std::fprintf(stderr, "no Python interpreter\n");
        return 1;
    }

    std::vector<double> reposo, bloqueo, refresco, preparacion;
    for (int i = 0; i < vueltas; ++i) {
        reposo.push_back(mayorHueco([&](std::function<void()> hecho) {
            QTimer::singleShot(retraso * 2, hecho);
        }));
        bloqueo.push_back(mayorHueco([&](std::function<void()> hecho) {
            QProcess p;
            p.setWorkingDirectory(checkout.root());
            p.start(model.python(), {QStringLiteral("-I"), model.cli(), QStringLiteral("list"),
                                     QStringLiteral("-p"), QStringLiteral("launcher"), QStringLiteral("--json")});
            p.waitForFinished(60000);
            hecho();
        }));
        refresco.push_back(mayorHueco([&](std::function<void()> hecho) {
            alTerminar(model, hecho);
            if (!model.refresh())
                std::fprintf(stderr, "refresh refused\n");
        }));
        preparacion.push_back(mayorHueco([&](std::function<void()> hecho) {
            alTerminar(model, hecho);
            if (!model.prepararEntorno(QString(), QStringLiteral("/g/SCUS_904.21"), QStringLiteral("/b/ps2EntryRunner")))
                std::fprintf(stderr, "preparation refused\n");
        }));
    }

    std::printf("stand-in mod tool sleeping %d ms per command; %d runs each; GUI-thread tick every %d ms\n",
                retraso, vueltas, kTicMs);
    const Cifras base = resumir(bloqueo);
    imprimir("idle event loop", resumir(reposo), &base);
    imprimir("blocking tool run (baseline)", base, nullptr);
    imprimir("refresh (list, status, profiles)", resumir(refresco), &base);
    imprimir("preparation (plan, apply)", resumir(preparacion), &base);
    return 0;
}
