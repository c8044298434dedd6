// Reader and slot listing timings. BM_PlainRead is the baseline: the same 8,650,752-byte card
// read into memory the way the reader reads it, with nothing parsed. bench/saves/ratio.py runs
// this with repetitions and prints the reader's median over the baseline's.
#include "card_image.h"
#include "lanzador.h"
#include "memory_card.h"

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
