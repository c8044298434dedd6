// Cost of one controller poll (Mando::leer) with four virtual controllers connected, against
// the bare SDL update and queue drain that every poll makes.
#include "mando.h"
#include "virtual_pad.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<VirtualPad>> attach(int count)
{
    std::vector<std::unique_ptr<VirtualPad>> pads;
    for (int i = 0; i < count; ++i)
        pads.push_back(std::make_unique<VirtualPad>(QByteArray("Pad ") + QByteArray::number(i)));
    return pads;
}

// Baseline: what SDL itself costs per poll with the controllers open.
void BM_SdlUpdateAndDrain(benchmark::State &state)
{
    auto pads = attach(int(state.range(0)));
    std::vector<SDL_GameController *> open;
    for (int device = 0; device < SDL_NumJoysticks(); ++device)
        open.push_back(SDL_GameControllerOpen(device));
    for (auto _ : state) {
        SDL_GameControllerUpdate();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    for (SDL_GameController *controller : open)
        SDL_GameControllerClose(controller);
}
BENCHMARK(BM_SdlUpdateAndDrain)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_MandoLeer(benchmark::State &state)
{
    auto pads = attach(int(state.range(0)));
    Mando mando;
    mando.escuchar(true);
    int presses = 0;
    QObject::connect(&mando, &Mando::boton, [&presses](int) { ++presses; });
    for (auto _ : state)
        mando.leer();
    state.counters["conectado"] = mando.conectado();
}
BENCHMARK(BM_MandoLeer)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

// Four controllers with A going down and up on every poll: a press reported every other poll.
void BM_MandoLeerPulsando(benchmark::State &state)
{
    auto pads = attach(4);
    Mando mando;
    mando.escuchar(true);
    int presses = 0;
    QObject::connect(&mando, &Mando::boton, [&presses](int) { ++presses; });
    bool down = false;
    for (auto _ : state) {
        down = !down;
        pads.front()->press(SDL_CONTROLLER_BUTTON_A, down);
        mando.leer();
    }
    state.counters["presses"] = presses;
}
BENCHMARK(BM_MandoLeerPulsando)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!VirtualPad::initialiseSdl())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
