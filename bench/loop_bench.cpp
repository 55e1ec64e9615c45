// The cost of one pass of IEng.MainLoop with empty procedures (message pump, clock reads, render
// step and buffer swap) against one bare read of the clock, os::MonotonicMs. Headless platform.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_pairs.h"
#include "core/eng.h"
#include "orvex/orvex.h"
#include "os/os.h"

namespace {

constexpr int32_t PassesPerRun = 10000;
int32_t PassesLeft = 0;

void EmptyUpdate() {}

// Empty but for the count that ends the loop.
void CountingRender() {
    if (--PassesLeft <= 0) Eng->Quit();
}

void MainLoopPass(benchmark::State& State) {
    bench_pairs::Pair(
        State,
        [] {
            // The engine never clears its quit flag; the benchmark re-arms it for every run.
            QuitFlag = false;
            PassesLeft = PassesPerRun;
            Eng->MainLoop(50);
        },
        [] {
            for (int32_t i = 0; i < PassesPerRun; ++i)
                benchmark::DoNotOptimize(os::MonotonicMs());
        });
    State.counters["pass_ns"] = benchmark::Counter(double(State.iterations()) * PassesPerRun,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(MainLoopPass)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string folder = (std::filesystem::temp_directory_path() / "orvex-loop-bench").string();
    std::filesystem::create_directories(folder);
    if (chdir(folder.c_str()) != 0) return 1;

    // The headless clock stands still, so after the first step every pass renders only, as nearly
    // every pass does at 50 updates a second.
    os::SetPlatform(std::make_unique<os::HeadlessPlatform>());
    OrvexStartup("XLOG.txt");
    Log->SetFlush(false);
    Eng->SetProc(0, EmptyUpdate);
    Eng->SetProc(1, CountingRender);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    OrvexShutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
