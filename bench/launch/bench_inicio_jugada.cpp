// What pressing PLAY costs on the GUI thread (Lanzador::iniciar, until it returns) against what
// earlier plays left: 10, 2,000 or 10,000 past sessions whose recorder was killed (still
// "running", each with 64 KiB of events) and as many save copies in the saves folder. Every
// iteration starts from that state again (the clean-up after a play removes those sessions).
// BM_CrearConLimpieza is the session store's creation with its clean-up on the calling thread,
// as PLAY did it before, over the same sessions. bench/support/ratio_diez.py prints each figure as a ratio
// to its 10-item case.
#include "lanzador.h"
#include "session_diagnostics.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

#include <unistd.h>

namespace {

QTemporaryDir *gRaiz = nullptr;

void escribir(const QString &ruta, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(ruta));
}

bool esperar(const std::function<bool()> &condicion, int ms = 600000)
{
    QElapsedTimer reloj;
    reloj.start();
    while (!condicion()) {
        if (reloj.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

QString registros()
{
    return QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("kal-native-pc/Launcher/registros"));
}

QString saves() { return gRaiz->filePath(QStringLiteral("saves")); }
QString elf() { return gRaiz->filePath(QStringLiteral("game/SCUS_904.21")); }

// `n` sessions of a killed recorder in `raiz`, ids in 2024 (older than any new one).
void sesionesMuertas(const QString &raiz, int n)
{
    QDir(raiz + QStringLiteral("/sessions")).removeRecursively();
    QByteArray eventos;
    while (eventos.size() < 64 * 1024)
        eventos += R"({"type":"runtime_warning_candidate","utc":"2024-01-01T00:00:00.000Z","line":"padding padding padding padding"})" "\n";
    const QByteArray inicio = R"({"type":"process_started","utc":"2024-01-01T00:00:00.000Z","elapsed_ms":1})" "\n";
    for (int i = 0; i < n; ++i) {
        const QString id = QStringLiteral("20240101-%1-000-0000abcd").arg(i, 6, 10, QLatin1Char('0'));
        const QString carpeta = raiz + QStringLiteral("/sessions/") + id;
        escribir(carpeta + QStringLiteral("/session.json"),
                 QJsonDocument(QJsonObject{{"schema", 1}, {"id", id}, {"state", "running"}}).toJson());
        escribir(carpeta + QStringLiteral("/events.jsonl"), inicio + eventos);
    }
}

// `n` copies in the saves folder, each card a second name of the current card (the safety copy
// before the play finds the newest one equal and writes none).
void copias(int n)
{
    QDir(saves()).removeRecursively();
    const QString tarjeta = gRaiz->filePath(QStringLiteral("game/Mcd001.ps2"));
    for (int i = 0; i < n; ++i) {
        const QString ruta = saves() + QStringLiteral("/20240101-%1").arg(i, 6, 10, QLatin1Char('0'));
        QDir().mkpath(ruta);
        escribir(ruta + QStringLiteral("/save.json"), R"({"source": "auto"})");
        if (::link(QFile::encodeName(tarjeta).constData(), QFile::encodeName(ruta + QStringLiteral("/Mcd001.ps2")).constData()) != 0)
            qFatal("cannot link a card");
    }
    // Every copy stays after the play: the same folder again for the next iteration.
    escribir(saves() + QStringLiteral("/.kal-copias.json"), R"({"conservar": 0})");
}

void BM_Jugar(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QString runner = gRaiz->filePath(QStringLiteral("build/ve2rRuntime/ps2EntryRunner"));
    const QVariantMap peticion{{"ejecutable", runner}, {"elf", elf()}, {"idioma", "en"}, {"partidas", saves()}};
    copias(n);
    for (auto _ : state) {
        state.PauseTiming();
        sesionesMuertas(registros(), n);
        {
            Lanzador lanzador;
            QSignalSpy terminado(&lanzador, &Lanzador::juegoTerminado);
            state.ResumeTiming();
            const bool iniciado = lanzador.iniciar(peticion, {});
            state.PauseTiming();
            if (!iniciado || !terminado.wait(60000))
                state.SkipWithError("the play did not run");
            // The clean-up runs on; the next iteration waits for it (the launcher's end does).
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Jugar)->Arg(10)->Arg(2000)->Arg(10000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CrearConLimpieza(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QString raiz = gRaiz->filePath(QStringLiteral("store"));
    for (auto _ : state) {
        state.PauseTiming();
        sesionesMuertas(raiz, n);
        state.ResumeTiming();
        benchmark::DoNotOptimize(SessionDiagnostics::create(raiz, {}, SessionDiagnostics::CleanUp::Now));
    }
}
BENCHMARK(BM_CrearConLimpieza)->Arg(10)->Arg(2000)->Arg(10000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir hogar;
    qputenv("HOME", hogar.path().toUtf8());
    qputenv("XDG_DATA_HOME", (hogar.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (hogar.path() + QStringLiteral("/config")).toUtf8());
    qunsetenv("KAL_MC0");
    qputenv("FAKE_RUNNER_COMMANDS", "exit 0");
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("kal-native-pc"));
    QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
    QTemporaryDir raiz;
    gRaiz = &raiz;
    const QString runner = raiz.filePath(QStringLiteral("build/ve2rRuntime/ps2EntryRunner"));
    QDir().mkpath(QFileInfo(runner).absolutePath());
    if (!QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/kal-fake-runner"), runner))
        qFatal("kal-fake-runner is not beside the benchmark");
    escribir(elf(), QByteArray("\x7F" "ELF", 4) + QByteArray(64, 'x'));
    escribir(raiz.filePath(QStringLiteral("game/Mcd001.ps2")), QByteArray(8650752, '\x11'));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
