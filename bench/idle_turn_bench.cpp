// One idle turn of the counter's wait: read the tick, dispatch events with none pending.
#include "shown_main_window.h"
#include "toolkit/tick.h"

#include <benchmark/benchmark.h>

namespace {

void IdleWaitTurn(benchmark::State &State)
{
    for (auto _ : State) {
        benchmark::DoNotOptimize(std::uint32_t(GetTickCount64()));
        Application->ProcessMessages();
    }
}
BENCHMARK(IdleWaitTurn)->MinTime(0.2);

} // namespace

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    Application->Initialize();
    if (!ShowMainWindow())
        return 1;
    Application->ProcessMessages();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
