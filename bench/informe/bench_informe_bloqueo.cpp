// How long the GUI thread stalls while the report preview works on a session whose runtime log
// holds 12 MiB (runtime.log and its two rotations, 4 MiB each, the most the recorder keeps)
// and 4 MiB of metrics. A timer ticks every 5 ms on the GUI thread and the largest gap between
// two ticks is the longest stall. Measured in the same run:
//   idle          the event loop with nothing else to do (the noise floor);
//   blocking read the archive's entries read on the GUI thread (SessionDiagnostics::
//                 reportEntries), what a preview without a worker would cost: the baseline;
//   open          InformePrevio::abrir until the entries are in;
//   select        showing runtime.1.log (its first and last 2,000 lines);
//   export        InformePrevio::exportar until the archive is written.
// Usage: bench_informe_bloqueo [runs]
#include "../support/paradas.h"
#include "informe_previo.h"
#include "session_diagnostics.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kTicMs = 5;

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
    QTimer::singleShot(50, [&] {
        operacion([&] { QTimer::singleShot(50, &bucle, &QEventLoop::quit); });
    });
    reloj.start();
    tic.start();
    bucle.exec();
    tic.stop();
    mayor = std::max(mayor, reloj.nsecsElapsed() - anterior);
    return double(mayor) / 1e6;
}

// A log part of `bytes` bytes of runner-like lines, some with redaction tokens.
QByteArray parte(qsizetype bytes, int semilla)
{
    QByteArray texto;
    texto.reserve(bytes + 200);
    for (int n = semilla; texto.size() < bytes; ++n) {
        if (n % 17 == 0)
            texto += "[io] open <user>/discs/game.iso for <path>/cache " + QByteArray::number(n) + "\n";
        else if (n % 29 == 0)
            texto += "[net] peer <ip> from <user>@<host> mail <email>\n";
        else
            texto += "[gs] frame " + QByteArray::number(n) + " draw calls " + QByteArray::number(n % 997)
                + " texture uploads " + QByteArray::number(n % 31) + " KiB\n";
    }
    texto.truncate(bytes - 1);
    texto += '\n';
    return texto;
}

bool escribir(const QString &ruta, const QByteArray &datos)
{
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write(datos) == datos.size();
}

using paradas::Cifras;
using paradas::resumir;

void imprimir(const char *nombre, const Cifras &c, const Cifras *base)
{
    paradas::imprimir(32, nombre, c, base, "the blocking read");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int vueltas = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    QTemporaryDir raiz;
    const QString carpeta = SessionDiagnostics::create(raiz.path(), {});
    const qsizetype cuatro = 4194304;
    bool bien = !carpeta.isEmpty();
    bien = bien && escribir(carpeta + "/runtime.log", parte(cuatro, 1));
    bien = bien && escribir(carpeta + "/runtime.1.log", parte(cuatro, 50000));
    bien = bien && escribir(carpeta + "/runtime.2.log", parte(cuatro, 100000));
    QByteArray metricas;
    for (int n = 0; metricas.size() < cuatro - 200; ++n)
        metricas += "{\"t_ms\":" + QByteArray::number(n * 5000) + ",\"cpu_percent\":42.5,\"rss_bytes\":123456789}\n";
    bien = bien && escribir(carpeta + "/metrics.jsonl", metricas);
    if (!bien) {
        std::fprintf(stderr, "cannot lay out the session\n");
        return 1;
    }

    InformePrevio informe;
    std::vector<double> reposo, bloqueo, apertura, seleccion, exportacion;
    for (int i = 0; i < vueltas; ++i) {
        reposo.push_back(mayorHueco([](std::function<void()> hecho) { QTimer::singleShot(300, hecho); }));
        bloqueo.push_back(mayorHueco([&](std::function<void()> hecho) {
            QList<SessionDiagnostics::ReportEntry> entradas;
            if (!SessionDiagnostics::reportEntries(carpeta, &entradas))
                std::fprintf(stderr, "blocking read failed\n");
            hecho();
        }));
        apertura.push_back(mayorHueco([&](std::function<void()> hecho) {
            auto *c = new QMetaObject::Connection;
            *c = QObject::connect(&informe, &InformePrevio::cambiado, [&informe, c, hecho] {
                if (informe.cargando())
                    return;
                QObject::disconnect(*c);
                delete c;
                if (!informe.listo())
                    std::fprintf(stderr, "preview failed: %s\n", qPrintable(informe.error()));
                hecho();
            });
            informe.abrir(carpeta);
        }));
        seleccion.push_back(mayorHueco([&](std::function<void()> hecho) {
            informe.seleccionar(QStringLiteral("runtime.1.log"));
            hecho();
        }));
        exportacion.push_back(mayorHueco([&](std::function<void()> hecho) {
            auto *c = new QMetaObject::Connection;
            *c = QObject::connect(&informe, &InformePrevio::exportado, [c, hecho](const QString &archivo) {
                QObject::disconnect(*c);
                delete c;
                QFile::remove(archivo);
                hecho();
            });
            informe.exportar();
        }));
    }

    std::printf("session with a 12 MiB runtime log (3 x 4 MiB) and 4 MiB of metrics; %d runs each; "
                "GUI-thread tick every %d ms\n", vueltas, kTicMs);
    const Cifras base = resumir(bloqueo);
    imprimir("idle event loop", resumir(reposo), &base);
    imprimir("blocking read (baseline)", base, nullptr);
    imprimir("open (read in the background)", resumir(apertura), &base);
    imprimir("select runtime.1.log", resumir(seleccion), &base);
    imprimir("export (written in the background)", resumir(exportacion), &base);
    return 0;
}
