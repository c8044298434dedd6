// Reader and slot listing timings. BM_PlainRead is the baseline: the same 8,650,752-byte card
// read into memory the way the reader reads it, with nothing parsed. bench/saves/ratio.py runs
// this with repetitions and prints the reader's median over the baseline's.
//
// The safety copy before a play (what it adds to pressing PLAY, done before the runner starts),
// in a saves folder of 100 copies, against BM_DurableWrite: the same card written once through
// the durable writer to a new file. Three cases: the card equals the newest copy (the rule after
// a play whose last save point left a copy), the card is new (a full copy is written), and the
// card equals an older copy (a second name of that copy's file).
#include "card_image.h"
#include "lanzador.h"
#include "memory_card.h"
#include "platform/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

const std::string kGame = "BASCUS-90421KALD";
QString gCarpeta;

QString cardPath() { return gCarpeta + QStringLiteral("/game/Mcd001.ps2"); }
QString elfPath() { return gCarpeta + QStringLiteral("/game/SCUS_904.21"); }

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A card with five saves: data0..data4.bin, four of them in the save index (its limit), the
// game's slot assets beside the executable, and another game's directory.
void prepare()
{
    CardImage card;
    card.addDirectory("BESLES-OTHER");
    card.addFile("BESLES-OTHER/icon.sys", std::vector<std::uint8_t>(964, 0x11));
    std::vector<CardImage::Save> saves;
    for (int i = 0; i < 4; ++i) {
        CardImage::Save s;
        s.record = i;
        s.file = i;
        s.number = 10 + i;
        s.seconds = 1000.0f * float(i + 1);
        s.label = "Save " + std::to_string(i);
        s.modified = CardImage::stamp(2024, 5, 1 + i, 18, 15, 0);
        saves.push_back(s);
    }
    card.addGame(kGame, saves);
    card.addFile(kGame + "/data4.bin", CardImage::payload("Spare", 4));
    write(elfPath(), "elf");
    if (!card.save(cardPath().toStdString(), true))
        qFatal("cannot write the card");
    const QString assets = gCarpeta + QStringLiteral("/game/.kal-save-slots");
    write(assets + QStringLiteral("/directory"), QByteArray::fromStdString(kGame));
    for (int i = 0; i < 4; ++i) {
        write(assets + QStringLiteral("/%1.name").arg(10 + i), "Altar " + QByteArray::number(i));
        write(assets + QStringLiteral("/%1.png").arg(10 + i), QByteArray(2048, 'p'));
    }
}

void BM_PlainRead(benchmark::State &state)
{
    const std::string path = cardPath().toStdString();
    for (auto _ : state) {
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        const std::streamoff length = file.tellg();
        std::vector<std::uint8_t> image(static_cast<std::size_t>(length));
        file.seekg(0);
        file.read(reinterpret_cast<char *>(image.data()), length);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_ReadCard(benchmark::State &state)
{
    const std::string path = cardPath().toStdString();
    for (auto _ : state) {
        auto found = kal_native_saves::read(path, kGame);
        if (found.size() != 4)
            state.SkipWithError("expected four slots");
        benchmark::DoNotOptimize(found.data());
    }
}
BENCHMARK(BM_ReadCard)->Unit(benchmark::kMillisecond);

void BM_SlotListing(benchmark::State &state)
{
    Lanzador lanzador;
    const QString elf = elfPath();
    for (auto _ : state) {
        const QVariantList lista = lanzador.partidasIndividuales(elf);
        if (lista.size() != 4)
            state.SkipWithError("expected four slot records");
        benchmark::DoNotOptimize(lista.constData());
    }
}
BENCHMARK(BM_SlotListing)->Unit(benchmark::kMillisecond);

QString savesPath() { return gCarpeta + QStringLiteral("/saves"); }

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

// One byte of the card's last page (no file uses it) set to `value`, past the timing.
void changeCard(unsigned value)
{
    QFile f(cardPath());
    if (!f.open(QIODevice::ReadWrite) || !f.seek(8650752 - 528) || f.write(QByteArray(1, char(value))) != 1)
        qFatal("cannot change the card");
}

// The saves folder: 100 copies of an older card (second names of one file, fingerprinted as
// after a play), then a copy of the current card as the newest.
void prepareSaves()
{
    QDir(savesPath()).removeRecursively();
    Lanzador lanzador;
    const QByteArray card = readAll(cardPath());
    changeCard(0xEE);
    const QString older = lanzador.guardarPartida(savesPath(), elfPath(), QStringLiteral("older"));
    for (int i = 0; i < 99; ++i) {
        const QString folder = savesPath() + QStringLiteral("/20200101-0000%1").arg(i, 2, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        if (!platform::linkFile(savesPath() + QLatin1Char('/') + older + QStringLiteral("/Mcd001.ps2"), folder + QStringLiteral("/Mcd001.ps2")))
            qFatal("cannot link");
        write(folder + QStringLiteral("/save.json"), R"({"source":"auto"})");
    }
    write(cardPath(), card);
    // All of them stay (the retention setting would keep 30 of these automatic copies).
    lanzador.ponerConservarCopias(savesPath(), 0);
    lanzador.mantenerCopias(savesPath());
    if (lanzador.guardarPartida(savesPath(), elfPath(), QStringLiteral("newest")).isEmpty())
        qFatal("cannot save the newest copy");
}

void removeCopy(const QString &name)
{
    if (name.isEmpty() || !QDir(savesPath() + QLatin1Char('/') + name).removeRecursively())
        qFatal("no copy to remove");
}

void BM_DurableWrite(benchmark::State &state)
{
    const QByteArray card = readAll(cardPath());
    const QString target = gCarpeta + QStringLiteral("/durable.ps2");
    for (auto _ : state) {
        if (!platform::writeFileDurably(target, card))
            state.SkipWithError("durable write failed");
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DurableWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SafetyCopySameAsNewest(benchmark::State &state)
{
    prepareSaves();
    Lanzador lanzador;
    const int before = int(lanzador.partidas(savesPath()).size());
    for (auto _ : state) {
        const QString name = lanzador.copiaAntesDeJugar(savesPath(), elfPath());
        if (name.isEmpty())
            state.SkipWithError("no copy holds the card");
    }
    if (lanzador.partidas(savesPath()).size() != before)
        state.SkipWithError("a copy was written");
}
BENCHMARK(BM_SafetyCopySameAsNewest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SafetyCopyNewCard(benchmark::State &state)
{
    prepareSaves();
    Lanzador lanzador;
    unsigned n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeCard(n++ % 200);
        state.ResumeTiming();
        const QString name = lanzador.copiaAntesDeJugar(savesPath(), elfPath());
        state.PauseTiming();
        removeCopy(name);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SafetyCopyNewCard)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SafetyCopySameAsOlder(benchmark::State &state)
{
    prepareSaves();
    Lanzador lanzador;
    const QByteArray card = readAll(cardPath());
    changeCard(0xEE); // the older copies' card
    for (auto _ : state) {
        const QString name = lanzador.copiaAntesDeJugar(savesPath(), elfPath());
        state.PauseTiming();
        if (platform::fileIdentity(savesPath() + QLatin1Char('/') + name + QStringLiteral("/Mcd001.ps2"))
            != platform::fileIdentity(savesPath() + QStringLiteral("/20200101-000000/Mcd001.ps2")))
            state.SkipWithError("the copy is not a second name of the older one");
        removeCopy(name);
        state.ResumeTiming();
    }
    write(cardPath(), card);
}
BENCHMARK(BM_SafetyCopySameAsOlder)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir casa;
    qputenv("HOME", casa.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (casa.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (casa.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (casa.path() + QStringLiteral("/cache")).toUtf8());
    qunsetenv("KAL_MC0");
    QCoreApplication app(argc, argv);
    gCarpeta = casa.path();
    prepare();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
