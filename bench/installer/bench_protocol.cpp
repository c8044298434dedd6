// The pipeline's line protocol parser: a stand-in run streams a file of protocol and log lines
// through the stand-in pwsh; BM_ReadOutput takes them through InstallerBackend (parsing and
// signals), BM_PlainSplit reads the same process's output and splits it at newlines.
// Report: items_per_second of BM_ReadOutput / BM_PlainSplit.
#include "checkout.h"
#include "installer_backend.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

// Each feed line is expected to raise exactly one counted signal, so the totals are checked
// against this count.
constexpr int kLines = 400000;

struct World
{
    TestCheckout checkout;
    QString feed;
    World()
    {
        checkout.addGameToml();
        checkout.installStandins();
        QByteArray text;
        text.reserve(kLines * 32);
        for (int i = 0; i < kLines; ++i) {
            // Out of every ten lines: one "===" step header, two @@progress lines, one @@status
            // line and six plain build-log lines.
            switch (i % 10) {
            case 0: text += "=== build the game ===\n"; break;
            case 1: case 2: text += "@@progress " + QByteArray::number(i) + " " + QByteArray::number(kLines) + "\n"; break;
            // The status line ends in CRLF, so the parser also meets a carriage return before the
            // newline.
            case 3: text += "@@status compiling unit " + QByteArray::number(i) + "\r\n"; break;
            default: text += "  [" + QByteArray::number(i) + "/400000] Building CXX object gen/f.cpp.o\n"; break;
            }
        }
        feed = checkout.write("feed.txt", text);
        checkout.setStandinConfig({{"build", QJsonObject{{"catFile", feed}}}});
    }
};

World &world()
{
    static World w;
    return w;
}

void BM_ReadOutput(benchmark::State &state)
{
    InstallerBackend backend(world().checkout.root());
    qint64 lines = 0;
    // Context object for the four counting lambdas; it is declared after backend, so it is
    // destroyed first and the connections go before lines leaves scope.
    QObject counter;
    QObject::connect(&backend, &InstallerBackend::logLine, &counter, [&lines](const QString &) { ++lines; });
    QObject::connect(&backend, &InstallerBackend::progress, &counter, [&lines](int, int) { ++lines; });
    QObject::connect(&backend, &InstallerBackend::statusText, &counter, [&lines](const QString &) { ++lines; });
    QObject::connect(&backend, &InstallerBackend::stepChanged, &counter, [&lines](const QString &) { ++lines; });
    for (auto _ : state) {
        QEventLoop loop;
        // Connected afresh to each iteration's loop, which is the context, so the connection ends
        // with that loop.
        QObject::connect(&backend, &InstallerBackend::finished, &loop, &QEventLoop::quit);
        backend.run(QStringLiteral("build"), {});
        loop.exec();
    }
    // Any line that raised no signal, or more than one, changes the total, and the run is marked
    // failed.
    if (lines != qint64(kLines) * state.iterations())
        state.SkipWithError("lines were lost");
    state.SetItemsProcessed(lines);
}

void BM_PlainSplit(benchmark::State &state)
{
    const QString root = world().checkout.root();
    qint64 lines = 0;
    for (auto _ : state) {
        QProcess process;
        QByteArray pending;
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [&]() {
            pending += process.readAll();
            qsizetype start = 0;
            // Each complete line is cut out up to its newline; the bytes after the last newline
            // stay in pending for the next read, and a CR is left in its line.
            for (qsizetype nl; (nl = pending.indexOf('\n', start)) >= 0; start = nl + 1) {
                benchmark::DoNotOptimize(pending.mid(start, nl - start));
                ++lines;
            }
            pending.remove(0, start);
        });
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        process.setWorkingDirectory(root);
        // Standard error joins standard output, so both are counted as one stream.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("pwsh"),
                      {"-NoProfile", "-ExecutionPolicy", "Bypass", "-File", root + "/tools/pipeline/build.ps1",
                       "-Game", "kal1", "-Stages", "build", "-Config", "Release", "-Toolchain", "clang"});
        loop.exec();
    }
    if (lines != qint64(kLines) * state.iterations())
        state.SkipWithError("lines were lost");
    state.SetItemsProcessed(lines);
}

} // namespace

// Three fixed iterations in wall-clock time, since most of the work happens in the child process
// and not in this thread's CPU time.
BENCHMARK(BM_PlainSplit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadOutput)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    qputenv("PATH", TestCheckout::standinBinDir().toUtf8() + ':' + qgetenv("PATH"));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
