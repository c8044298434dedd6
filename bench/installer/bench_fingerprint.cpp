// languages() with a 64 MB regional runner registered: 100 calls after the runner changed on
// disk (one hash expected) against one plain SHA-256 of the same file, and 100 calls with the
// cache warm. Report: BM_Languages100AfterChange / BM_PlainHash should be close to 1.
#include "checkout.h"
#include "installer_backend.h"
#include "regional_installations.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>

#include <benchmark/benchmark.h>

namespace {

// Shared fixture: a checkout with the game's TOML and one regional build ("PAL", "Europe") whose
// runner is replaced by a 64 MiB file and registered again with that file's SHA-256.
struct World
{
    TestCheckout checkout;
    QString runner;
    World()
    {
        checkout.addGameToml();
        QJsonObject entry = checkout.addRegionalBuild("PAL", "Europe");
        runner = entry.value("runner").toString();
        // Zero bytes, except that the first byte of each 4 KiB block holds the low byte of the
        // block's index (block 5 gets char(5)).
        QByteArray big(64 * 1024 * 1024, '\0');
        for (qsizetype i = 0; i < big.size(); i += 4096)
            big[i] = char(i / 4096);
        checkout.writeExecutable(runner, big);
        // The registration carries the hash of exactly what was written, so languages() accepts
        // the build; BM_Languages100AfterChange checks for that single entry.
        entry.insert("runner_sha256", TestCheckout::fileSha256(runner));
        checkout.writeRegistrations({entry});
    }
};

World &world()
{
    // A function-local static, so the 64 MiB file is built once, on the first benchmark that asks,
    // and is shared by all three.
    static World w;
    return w;
}

void touch(const QString &path, int step)
{
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    // Moves only the modification time, to step + 10 seconds in the past (step 1 gives 11 s ago,
    // step 2 gives 12 s ago), so each iteration gets a new time while the contents and their hash
    // stay the same.
    file.setFileTime(QDateTime::currentDateTime().addSecs(-step - 10), QFileDevice::FileModificationTime);
}

void BM_PlainHash(benchmark::State &state)
{
    const QString runner = world().runner;
    for (auto _ : state) {
        QFile file(runner);
        file.open(QIODevice::ReadOnly);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Reads the whole file through the device: the cost of one full hash, the denominator of
        // the report's ratio.
        hash.addData(&file);
        benchmark::DoNotOptimize(hash.result());
    }
}

void BM_Languages100AfterChange(benchmark::State &state)
{
    InstallerBackend backend(world().checkout.root());
    int step = 0;
    quint64 hashes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        touch(world().runner, ++step); // a new modification time: the cached hash is stale
        // The counter is read while timing is paused, so the difference after the 100 calls counts
        // only the hashes those calls computed.
        const quint64 before = RegionalInstallations::hashesComputed();
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i) {
            const QVariantList entries = backend.languages();
            if (entries.size() != 1)
                state.SkipWithError("the regional build was not accepted");
        }
        hashes += RegionalInstallations::hashesComputed() - before;
    }
    // Average hashes per iteration; the header expects one per 100 calls after a change.
    state.counters["hashes_per_100_calls"] = double(hashes) / double(state.iterations());
}

void BM_Languages100Warm(benchmark::State &state)
{
    InstallerBackend backend(world().checkout.root());
    // The first call, outside the timed loop, fills the cache the loop then measures.
    backend.languages();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            benchmark::DoNotOptimize(backend.languages());
    }
}

} // namespace

BENCHMARK(BM_PlainHash)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Languages100AfterChange)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Languages100Warm)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
