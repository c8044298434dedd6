// MenuSettings::consume, as the UI calls it twice a second during play, after one play and
// after 2,000 plays. Each past play is made the way the launcher makes it: its folder comes from
// createPlayFolder, the game writes a change file, and consume takes it in. The third case lays
// 2,000 empty play folders down directly (what every launcher that never removed them would
// leave) to show the cost the removal at each new play avoids.
//
// Report: the ratio of "past plays 2000" to "past plays 1" (aim: about 1).
//
// Rejected change files: a play folder holding 4,096 rejected files of 32 KiB (what a faulty or
// hostile game can leave) against an empty play folder. Each call reads at most its byte budget
// and moves what it rejected aside, so the worst call is bounded and the folder drains; the
// "drained" case is the cost once they are aside. Report both ratios to "empty folder".
//
// Pending files that cannot be moved aside: a play folder holding 10, 2,000 or 10,000 settled
// rejected files while its "rejected" is a file, so none of them can leave. "stuck" is a call
// with nothing new (the UI's call twice a second), "stuck+change" a call that takes one new valid
// change numbered after them (the game's write is not timed). Printed at the end as ratios to
// the 10-item case (aim: at most 1.5x).
#include "menu_settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

std::unique_ptr<QTemporaryDir> hogar;

void jugada(const QString &raiz)
{
    const QString carpeta = MenuSettings::createPlayFolder(raiz);
    QFile cambio(carpeta + QStringLiteral("/1.json"));
    if (!cambio.open(QIODevice::WriteOnly))
        std::abort();
    cambio.write(R"({"vsync": true})");
    cambio.close();
    if (MenuSettings::consume(raiz).isEmpty())
        std::abort();
}

QString raizConJugadas(int jugadas)
{
    const QString raiz = hogar->filePath(QStringLiteral("plays-%1").arg(jugadas));
    if (!QFileInfo::exists(raiz)) {
        for (int i = 0; i < jugadas; ++i)
            jugada(raiz);
        MenuSettings::createPlayFolder(raiz); // the play now running
    }
    return raiz;
}

QString raizSinPoda(int carpetas)
{
    const QString raiz = hogar->filePath(QStringLiteral("unpruned-%1").arg(carpetas));
    if (!QFileInfo::exists(raiz)) {
        QDir dir;
        for (int i = 0; i < carpetas; ++i)
            dir.mkpath(raiz + QStringLiteral("/20240101000000000-%1").arg(i, 8, 10, QLatin1Char('0')));
    }
    return raiz;
}

void consumirTrasJugadas(benchmark::State &state)
{
    const QString raiz = raizConJugadas(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MenuSettings::consume(raiz));
    state.counters["folders"] = double(QDir(raiz).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

void consumirSinPoda(benchmark::State &state)
{
    const QString raiz = raizSinPoda(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MenuSettings::consume(raiz));
    state.counters["folders"] = double(QDir(raiz).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

QString raizConRechazados(const QString &nombre, int archivos)
{
    const QString raiz = hogar->filePath(nombre);
    const QString carpeta = raiz + QStringLiteral("/20240101000000000-rejected");
    QDir().mkpath(carpeta);
    const QByteArray contenido = QByteArray(R"({"fpsLimite": 90})")
        + QByteArray(MenuSettings::kMaxFileBytes - 17, ' ');
    const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (int i = 0; i < archivos; ++i) {
        QFile f(carpeta + QStringLiteral("/%1.json").arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(contenido) != contenido.size())
            std::abort();
        f.flush(); // the time is set after the last write
        f.setFileTime(antes, QFileDevice::FileModificationTime);
    }
    return raiz;
}

void consumirCarpetaVacia(benchmark::State &state)
{
    const QString raiz = hogar->filePath(QStringLiteral("empty"));
    QDir().mkpath(raiz + QStringLiteral("/20240101000000000-empty"));
    for (auto _ : state)
        benchmark::DoNotOptimize(MenuSettings::consume(raiz));
}

// The worst calls: every one of them still finds thousands of rejected files in its way.
void consumirConRechazados(benchmark::State &state)
{
    const QString raiz = raizConRechazados(QStringLiteral("rejected"), int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MenuSettings::consume(raiz));
    state.counters["left"] = double(QDir(raiz + QStringLiteral("/20240101000000000-rejected"))
                                        .entryList({QStringLiteral("*.json")}, QDir::Files).size());
}

void consumirTrasApartar(benchmark::State &state)
{
    const QString raiz = raizConRechazados(QStringLiteral("drained"), int(state.range(0)));
    while (QDir(raiz + QStringLiteral("/20240101000000000-rejected"))
               .entryList({QStringLiteral("*.json")}, QDir::Files).size() > 0)
        MenuSettings::consume(raiz);
    for (auto _ : state)
        benchmark::DoNotOptimize(MenuSettings::consume(raiz));
}

// A play folder with `archivos` settled rejected change files and a file named "rejected".
QString raizAtascada(const QString &nombre, int archivos)
{
    const QString raiz = hogar->filePath(nombre);
    const QString carpeta = raiz + QStringLiteral("/20240101000000000-stuck");
    QDir().mkpath(carpeta);
    QFile tapon(carpeta + QStringLiteral("/rejected"));
    if (!tapon.open(QIODevice::WriteOnly))
        std::abort();
    tapon.close();
    const QByteArray contenido = R"({"fpsLimite": 90})";
    const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (int i = 1; i <= archivos; ++i) {
        QFile f(carpeta + QStringLiteral("/%1.json").arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(contenido) != contenido.size())
            std::abort();
        f.flush();
        f.setFileTime(antes, QFileDevice::FileModificationTime);
    }
    // The calls that meet them first; then the folder is left alone for a moment, as it is
    // between the game's changes.
    for (int i = 0; i <= archivos / MenuSettings::kMaxFilesPerCall + 1; ++i)
        MenuSettings::consume(raiz);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    return raiz;
}

void consumirAtascados(benchmark::State &state)
{
    const QString raiz = raizAtascada(QStringLiteral("stuck-%1").arg(state.range(0)), int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MenuSettings::consume(raiz));
    state.counters["left"] = double(QDir(raiz + QStringLiteral("/20240101000000000-stuck"))
                                        .entryList({QStringLiteral("*.json")}, QDir::Files).size());
}

void consumirCambioTrasAtascados(benchmark::State &state)
{
    const int atascados = int(state.range(0));
    const QString raiz = raizAtascada(QStringLiteral("stuck-change-%1").arg(atascados), atascados);
    int numero = atascados;
    for (auto _ : state) {
        state.PauseTiming();
        QFile cambio(raiz + QStringLiteral("/20240101000000000-stuck/%1.json").arg(++numero));
        if (!cambio.open(QIODevice::WriteOnly))
            std::abort();
        cambio.write(numero % 2 ? R"({"vsync": true})" : R"({"vsync": false})");
        cambio.close();
        state.ResumeTiming();
        if (MenuSettings::consume(raiz).isEmpty())
            state.SkipWithError("the change was not taken");
    }
}

// The console's report, and each case's real time kept for the ratios printed at the end.
class Informe : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> tiempos;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            tiempos[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
};

} // namespace

BENCHMARK(consumirAtascados)->ArgName("items")->Arg(10)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(consumirCambioTrasAtascados)->ArgName("items")->Arg(10)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(consumirCarpetaVacia)->Unit(benchmark::kMicrosecond);
// 40 calls leave part of the 4,096 files in place, so every measured call is a full one.
BENCHMARK(consumirConRechazados)->ArgName("rejected")->Arg(4096)->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(consumirTrasApartar)->ArgName("rejected")->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(consumirTrasJugadas)->ArgName("past plays")->Arg(1)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(consumirSinPoda)->ArgName("empty folders")->Arg(2000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    hogar = std::make_unique<QTemporaryDir>();
    qputenv("HOME", hogar->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (hogar->path() + QStringLiteral("/config")).toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("kal-native-pc"));
    QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
    benchmark::Initialize(&argc, argv);
    Informe informe;
    benchmark::RunSpecifiedBenchmarks(&informe);
    std::printf("\nPending files that cannot be moved aside, against 10 items in this run (aim: at most 1.5x):\n");
    for (const char *caso : {"consumirAtascados", "consumirCambioTrasAtascados"}) {
        const auto base = informe.tiempos.find(std::string(caso) + "/items:10");
        if (base == informe.tiempos.end() || base->second <= 0)
            continue;
        for (const int n : {2000, 10000}) {
            const auto medido = informe.tiempos.find(std::string(caso) + "/items:" + std::to_string(n));
            if (medido != informe.tiempos.end())
                std::printf("  %-28s %6d items: %.2fx\n", caso, n, medido->second / base->second);
        }
    }
    benchmark::Shutdown();
    hogar.reset();
    return 0;
}
