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
#include "menu_settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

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

} // namespace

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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    hogar.reset();
    return 0;
}
